// Fixtures of the QIF reader and writer tests: fresh process-wide state
// (settings, a fixed clock, the date reader, the QIF settings), the
// accounts, transactions and securities a test made freed after it, and
// the independent QIF reader (Finance::QIF) run on a file.
#pragma once

#include "formats/QIFParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline QString QIFDataPath(const QString& name)
{
    return QStringLiteral(TALVO_TEST_DATA "/qif/") + name;
}

inline QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The lines of a text file (LF or CR LF), without a last empty line.
inline QStringList ReadLinesOf(const QString& path)
{
    QString text = QString::fromUtf8(ReadFileBytes(path));
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// What Finance::QIF reads from a file: one line per record (header and
// fields in name order, then the splits), then one line per warning.
inline QString FinanceQIFDump(const QString& path)
{
    QProcess perl;
    perl.setProcessChannelMode(QProcess::MergedChannels);
    perl.setStandardInputFile(QProcess::nullDevice());
    perl.start(QStringLiteral("perl"), {QIFDataPath(QStringLiteral("dump_qif.pl")), path});
    if (!perl.waitForFinished(30000) || perl.exitCode() != 0)
        return QStringLiteral("perl failed: ") + QString::fromUtf8(perl.readAll());
    return QString::fromUtf8(perl.readAll());
}

class QIFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtl::ResetSettingsForTests();
        rtl::SetClockForTests(rtl::EncodeDate(2026, 12, 14) + 0.5);
        ResetReaderStateForTests();
        TQIFParser::ResetForTests();
        TParsedAccount::FreeAllAccounts();
        FreeSecurities();
        QStringList encodings;
        TFileHelper::FillEncodings(encodings);
    }
    void TearDown() override
    {
        list.Clear();
        TParsedAccount::FreeAllAccounts();
        FreeSecurities();
        rtl::ResetSettingsForTests();
        rtl::SetClockForTests(std::nullopt);
    }

    // Reads QIF lines given as one text ("\n" between lines).
    int Read(const QString& text, const QString& dateFormat = QStringLiteral("m/d/y"))
    {
        lines = text.split(u'\n');
        return TQIFParser::ParseStrings(lines, list, {}, dateFormat);
    }

    static TDate Day(int y, int m, int d) { return rtl::EncodeDate(y, m, d) + 13.0 / 24.0; }

    QStringList lines;
    TParsedTransactionList list;
};
