// Fuzzes the road of a delimited text file from its bytes to the journal
// files: the converter reads the bytes as a file (decoding, separator,
// joined records, the width check), guesses the mapping, reads the rows,
// runs the post-parse pass and the journal check; the IIF and QBJ texts
// are then made in memory. When the first input byte is 0x01, the next 12
// bytes make a mapping (a column for each field), which is stored as a
// profile, and the file (the bytes after those) is read again through it.
#include "app/Converter.h"
#include "app/settings_helper.h"
#include "formats/CSVFields.h"
#include "formats/CSVParser.h"
#include "formats/IIFParser.h"
#include "formats/QBJParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

QString g_file;

bool Init()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/talvo-fuzz-delimited-")
                        + QString::number(::getpid());
    QDir().mkpath(dir + QStringLiteral("/config"));
    qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral("/config")).toUtf8());
    rtl::ResetSettingsForTests();
    rtl::SetClockForTests(rtl::EncodeDate(2026, 12, 14) + 0.5);
    QString refused;  // a bench or fuzz run works without a settings file too
    InitStorageFiles(QStringLiteral("talvo"), refused);
    g_file = dir + QStringLiteral("/in.csv");
    return true;
}

// A mapping that gives each input column field by field as the bytes say
// (a byte names a column, or none when it is past the last one).
TCSVConfig MappingFromBytes(const TCSVConfig& guess, const QStringList& headers, const uint8_t* data,
                            size_t size)
{
    TCSVConfig m = guess;
    size_t k = 0;
    for (const TCSVFieldInfo& f : CSVFields()) {
        if (!f.Column)
            continue;
        if (k >= size)
            break;
        const int col = data[k++];
        m.*(f.Member) = col < headers.size() ? headers.at(col) : QString();
    }
    if (k < size)
        m.CHasHeader = (data[k++] & 1) != 0;
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool init = Init();
    (void)init;
    if (size == 0)
        return 0;
    ResetReaderStateForTests();
    ResetCSVParserStateForTests();
    TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));

    const bool withProfile = data[0] == 0x01;
    const size_t skip = withProfile ? std::min<size_t>(size, 13) : 0;
    const uint8_t* profile = data + 1;
    const size_t profileBytes = withProfile ? skip - 1 : 0;
    const uint8_t* text = data + skip;
    const size_t textSize = size - skip;
    {
        QFile f(g_file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(text), qint64(textSize));
    }
    {
        TConverter c;
        c.OnMessage = [](const QString&, const QString&) {};
        c.UpdateMappingsList(QString());
        if (c.LoadSelectedFile(g_file) == TLoadResult::Read && withProfile && !c.Source.IsEmpty()) {
            QStringList headers;
            BuildColumnHeaders(c.Source.Lines(), headers, c.conf);
            c.ApplyReviewedMapping(MappingFromBytes(c.conf, headers, profile, profileBytes),
                                   QStringLiteral("Fuzz"));
        }
        const TTransactionRefs list = c.PrepareTransactionList();
        QStringList iif, qbj;
        TIIFParser::CreateQBJIIF(iif, QStringLiteral("MM/DD/YYYY"), list);
        CreateQBJ(list, qbj, QStringLiteral("Company"), QStringLiteral("1"));
    }
    TParsedAccount::FreeAllAccounts();
    FreeSecurities();
    return 0;
}
