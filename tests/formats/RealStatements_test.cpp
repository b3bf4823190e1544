// Real statement files (tests/data/real, see the README there) read by the
// statement readers and written back with every statement writer, with
// independent readers as referees: ofxdump and python3-ofxparse for OFX,
// Finance::QIF for QIF, and a balance check of our own for MT940.
#include "formats/IIFParser.h"
#include "formats/MT940Parser.h"
#include "formats/OFXParser.h"
#include "formats/ParserHelper.h"
#include "MT940BalanceCheck.h"
#include "QIFTestState.h"
#include "RunProgram.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

struct RealFile {
    const char* Name;
    const char* Extension;
    int Rows;   // what our reader gives (checked against a referee below)
    int Dated;  // of those, the rows with a date
};

const RealFile kFiles[] = {
    {"ofxparse_investment_401k.ofx", ".OFX", 3, 3},
    {"ofxparse_suncorp.ofx", ".OFX", 1, 1},
    {"ofxparse_fidelity.ofx", ".OFX", 17, 17},
    {"ofxparse_checking.ofx", ".OFX", 3, 3},
    {"jejik_postfinance.sta", ".STA", 4, 4},
    {"jejik_sns.sta", ".STA", 2, 2},
    {"wolph_asnb.sta", ".STA", 8, 8},
    {"finance_qif_test.qif", ".QIF", 14, 13},
};

const char* kOFXParseScript = R"(
import sys, ofxparse
with open(sys.argv[1], 'rb') as f:
    ofx = ofxparse.OfxParser.parse(f)
n = sum(len(a.statement.transactions) for a in ofx.accounts)
d = sum(len(getattr(a.statement, 'discarded_entries', [])) for a in ofx.accounts)
print('transactions', n, 'discarded', d)
)";

// The file's text: UTF-8 when it is valid UTF-8, else Latin-1; split at
// line feeds only, so that the readers meet the carriage returns.
QStringList RealLines(const QString& name)
{
    const QByteArray bytes = ReadFileBytes(QStringLiteral(TALVO_TEST_DATA "/real/") + name);
    EXPECT_FALSE(bytes.isEmpty()) << name.toStdString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text.split(u'\n');
}

// Whether the OFX writer writes the row: an amount, or shares moved in an
// investment account.
bool OFXWrites(const TParsedTransaction* T)
{
    const bool investment =
        T->Account() && TParsedAccount::GetAccountType(T->Account()->FinalAccountRawTypeOFX()) == 4;
    return T->Amount() != 0 || (investment && T->Quantity() != 0);
}

class RealStatements : public QIFTest {
protected:
    void SetUp() override
    {
        QIFTest::SetUp();
        TOFXParser::ResetWriterSettingsForTests();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        again.Clear();
        TOFXParser::ResetWriterSettingsForTests();
        QIFTest::TearDown();
    }

    int ReadAgain(const QString& path, const QString& extension)
    {
        again.Clear();
        QStringList lines = ReadLinesOf(path);
        return TParserHelper::GetImportTransactions(path, extension, lines, again, {}, QStringLiteral("m/d/y"));
    }

    void CheckOFX()
    {
        int written = 0;
        for (const TParsedTransaction* T : rows) written += OFXWrites(T) ? 1 : 0;
        ASSERT_GT(written, 0);
        for (const QString target : {"OFX", "Quicken QFX", "Quickbooks QBO"}) {
            SCOPED_TRACE(target.toStdString());
            const QString path = dir.filePath(QStringLiteral("out.") + target.right(3).toLower());
            QString message;
            ASSERT_TRUE(TOFXParser::CreateOFXFile(path, target, TFileHelper::UTF8Index, rows, {}, {}, "3000",
                                                  ".", 2, 4, false, false, false, true, true, false, 0, false,
                                                  message))
                << message.toStdString();
            int code = 0;
            const QString dump = RunProgram(QStringLiteral("/usr/bin/ofxdump"), {path}, code);
            EXPECT_EQ(code, 0) << dump.toStdString();
            EXPECT_FALSE(dump.contains(QStringLiteral("ERROR"))) << dump.toStdString();
            EXPECT_EQ(dump.count(QStringLiteral("ofx_proc_transaction():")), written) << dump.toStdString();
            const QString parsed =
                RunProgram(QStringLiteral("/usr/bin/python3"), {"-c", kOFXParseScript, path}, code);
            EXPECT_EQ(code, 0) << parsed.toStdString();
            EXPECT_EQ(parsed.trimmed(), QStringLiteral("transactions %1 discarded 0").arg(written));
            EXPECT_EQ(ReadAgain(path, ".OFX"), written);
        }
    }

    void CheckQIF()
    {
        const QString path = dir.filePath(QStringLiteral("out.qif"));
        QString message;
        ASSERT_TRUE(TQIFParser::SaveQIFFile(path, TFileHelper::ASCIIIndex, rows, "MM/DD/YYYY", ".", 2, 4,
                                            false, qtQuickenWindows, false, true, 64, 64, 40, message))
            << message.toStdString();
        const QString dump = FinanceQIFDump(path);
        EXPECT_FALSE(dump.contains(QStringLiteral("WARN"))) << dump.toStdString();
        EXPECT_FALSE(dump.contains(QStringLiteral("perl failed"))) << dump.toStdString();
        int records = 0;
        for (const QString& line : dump.split(u'\n'))
            if (line.startsWith(QStringLiteral("Type:")) && !line.startsWith(QStringLiteral("Type:Security")))
                ++records;
        EXPECT_EQ(records, int(rows.size())) << dump.toStdString();
        EXPECT_EQ(ReadAgain(path, ".QIF"), int(rows.size()));
    }

    void CheckMT940()
    {
        const QString path = dir.filePath(QStringLiteral("out.sta"));
        TMT940Writer writer;
        ASSERT_TRUE(writer.CreateFile(rows, path)) << writer.ErrorMessage().toStdString();
        const QStringList written = ReadLinesOf(path);
        EXPECT_EQ(mt940check::Check(written), QString()) << written.join(u'\n').toStdString();
        EXPECT_EQ(ReadAgain(path, ".STA"), int(rows.size()));
    }

    void CheckIIF()
    {
        QStringList lines;
        QString message;
        EXPECT_TRUE(TIIFParser::CreateIIF(lines, rows, "Ask My Accountant", "Ask My Accountant",
                                          "GENERAL JOURNAL", false, "MM/DD/YYYY", false, message))
            << message.toStdString();
    }

    QTemporaryDir dir;
    TTransactionRefs rows;  // what the writers are given: the rows with a date
    TParsedTransactionList again;
};

TEST_F(RealStatements, EveryWriterWritesWhatTheReadersReadAndTheRefereesAgree)
{
    for (const RealFile& f : kFiles) {
        SCOPED_TRACE(f.Name);
        list.Clear();
        TParsedAccount::FreeAllAccounts();
        FreeSecurities();
        QStringList lines = RealLines(QString::fromLatin1(f.Name));
        TParserHelper::GetImportTransactions(QString::fromLatin1(f.Name), QString::fromLatin1(f.Extension), lines, list,
                                             {}, QStringLiteral("m/d/y"));
        ASSERT_EQ(list.Count(), f.Rows) << [&] {
            QString rows;
            for (const TParsedTransaction* T : list)
                rows += QStringLiteral("%1 %2 %3 %4\n").arg(T->Row()).arg(T->Amount()).arg(T->Payee(), T->RawDate());
            return rows.toStdString();
        }();
        // A record without date (the payee list of the QIF file, read as a
        // record) is refused by every writer; the others are written.
        rows.clear();
        for (TParsedTransaction* T : list)
            if (T->Date() != 0) rows.push_back(T);
        EXPECT_EQ(int(rows.size()), f.Dated);
        CheckOFX();
        CheckQIF();
        CheckMT940();
        CheckIIF();
    }
}

TEST_F(RealStatements, OurReadingAgreesWithTheReferees)
{
    // ofxparse on the original OFX files, the statement lines of the
    // original MT940 files, Finance::QIF on the original QIF file.
    for (const RealFile& f : kFiles) {
        SCOPED_TRACE(f.Name);
        const QString path = QStringLiteral(TALVO_TEST_DATA "/real/") + QString::fromLatin1(f.Name);
        if (QString::fromLatin1(f.Extension) == u".OFX") {
            int code = 0;
            const QString parsed = RunProgram(QStringLiteral("/usr/bin/python3"), {"-c", kOFXParseScript, path}, code);
            EXPECT_TRUE(parsed.contains(QStringLiteral("transactions %1 discarded 0").arg(f.Rows))) << parsed.toStdString();
        } else if (QString::fromLatin1(f.Extension) == u".STA") {
            EXPECT_EQ(RealLines(QString::fromLatin1(f.Name)).filter(QRegularExpression("^:61:")).size(), f.Rows);
        } else {
            // Finance::QIF's transaction records: our dated rows (its reader
            // has no record for the payee list, which ours reads as one).
            const QStringList dump = FinanceQIFDump(path).split(u'\n');
            EXPECT_EQ(dump.filter(QRegularExpression("^Type:(Bank|CCard|Cash|Invst|Oth A|Oth L)\\|")).size(), f.Dated);
        }
    }
}

}  // namespace
