// Hostile delimited-text files through the whole command-line road
// (read, separator, joined records, width check, guess, rows, IIF written):
// time, and the peak resident size next to the file's size. Files wider
// than a table can be end with the refusal; the others load. The shapes at
// the width limit show the guess over the widest table that is read.
#include "app/Converter.h"
#include "app/settings_helper.h"
#include "formats/CSVParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include "bench_memory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    static const bool init = [] {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        rtl::ResetSettingsForTests();
        QString refused;  // a bench or fuzz run works without a settings file too
        InitStorageFiles(QStringLiteral("talvo"), refused);
        return true;
    }();
    (void)init;
    return dir;
}

// `piece` repeated (each followed by `separator`) until `bytes` are reached.
QByteArray Repeat(const QByteArray& piece, char separator, qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + piece.size() + 1);
    while (out.size() < bytes) {
        out += piece;
        out += separator;
    }
    out.chop(1);
    return out;
}

QByteArray Cells(qsizetype count, const std::function<QByteArray(qsizetype)>& cell)
{
    QByteArray out;
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += cell(i);
    }
    return out;
}

constexpr qsizetype kMB = 1024 * 1024;
const QByteArray kKeywords[] = {"Date", "Amount", "Memo", "Account", "Debit", "Credit"};

struct Shape {
    const char* name;
    std::function<QByteArray()> make;
};

const Shape kShapes[] = {
    // Too wide: refused.
    {"NumbersOnOneLine_50MB", [] { return Repeat("1234567", ',', 50 * kMB); }},
    {"KeywordHeader_2MB",
     [] {
         return Cells(2 * kMB / 7, [](qsizetype i) { return kKeywords[i % 6]; }) + "\n01/15/2024,10.00,x\n";
     }},
    {"Columns20000xRows20",
     [] {
         QByteArray out;
         for (int r = 0; r < 20; ++r)
             out += Cells(20000, [r](qsizetype i) { return QByteArray::number(r * 100000 + i); }) + '\n';
         return out;
     }},
    // Read.
    {"OneHeaderCell_1MB",
     [] { return Repeat("Date Amount Memo", ' ', kMB) + "\n01/15/2024,10.00,x\n"; }},
    {"UnclosedQuote_5MB", [] { return "Date,Amount,Memo\n01/15/2024,10.00,\"" + QByteArray(5 * kMB, 'x'); }},
    // At the width limit: read.
    {"NumbersOnOneLine_16384",
     [] { return Cells(kMaxFieldsPerLine, [](qsizetype i) { return QByteArray::number(1000000 + i); }); }},
    {"KeywordHeader_16384",
     [] {
         return Cells(kMaxFieldsPerLine, [](qsizetype i) { return kKeywords[i % 6]; }) + "\n"
                + Cells(kMaxFieldsPerLine, [](qsizetype i) { return i % 2 ? "10.00" : "01/15/2024"; }) + "\n";
     }},
    {"Columns16384xRows20",
     [] {
         QByteArray out;
         for (int r = 0; r < 20; ++r)
             out += Cells(kMaxFieldsPerLine, [r](qsizetype i) { return QByteArray::number(r * 100000 + i); })
                    + '\n';
         return out;
     }},
};

void BM_HostileFile(benchmark::State& state)
{
    const Shape& shape = kShapes[state.range(0)];
    state.SetLabel(shape.name);
    const QString in = Folder().path() + QStringLiteral("/in.csv");
    const QString out = Folder().path() + QStringLiteral("/out.iif");
    qsizetype size = 0;
    {
        const QByteArray bytes = shape.make();
        size = bytes.size();
        QFile f(in);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    long long peak = 0;
    int exitCode = -1;
    for (auto _ : state) {
        rtl::ResetSettingsForTests();
        ResetReaderStateForTests();
        ResetCSVParserStateForTests();
        TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
        QFile::remove(out);
        const long long before = StatusBytes("VmRSS");
        ResetPeak();
        {
            auto c = std::make_unique<TConverter>();
            c->OnMessage = [](const QString&, const QString&) {};
            c->LoadFromCommandLine({QStringLiteral("/OUTPUT"), in, out});
            exitCode = c->ExitCode;
        }
        TParsedAccount::FreeAllAccounts();
        FreeSecurities();
        peak = std::max(peak, StatusBytes("VmHWM") - before);
    }
    state.counters["file_MB"] = double(size) / kMB;
    state.counters["peak_MB"] = double(peak) / kMB;
    state.counters["exit"] = exitCode;
}
BENCHMARK(BM_HostileFile)->DenseRange(0, int(std::size(kShapes)) - 1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
