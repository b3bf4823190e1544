// Export of a generated 1,000,000-cell .xlsx (100,000 journal rows of ten
// columns: dates, entry numbers, shared-string accounts and memos, amounts
// with a number format) to delimited text in memory, without and with the
// notes on the cells that a load asks for.
#include "formats/workbook/Workbook.h"
#include "model/rtl.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;

// Writes the workbook once per process into the temporary folder.
const QString& BenchWorkbook()
{
    static const QString path = [] {
        QString p = QDir::tempPath() + QStringLiteral("/talvo_workbook_bench_%1.xlsx").arg(kRows * kColumns);
        if (QFile::exists(p))
            return p;
        QByteArray native = QFile::encodeName(p);
        lxw_workbook* wb = workbook_new(native.constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Journal");
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "m/d/yyyy");
        lxw_format* amount = workbook_add_format(wb);
        format_set_num_format(amount, "#,##0.00");
        const char* accounts[] = {"Cash", "Accounts Receivable", "Sales, retail", "Rent", "Payroll",
                                  "Bank \"Main\"", "Utilities", "Office supplies"};
        const char* header[kColumns] = {"Entry", "Date", "Account", "Debit", "Credit",
                                        "Memo", "Class", "Name", "Check", "Rate"};
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), header[c], nullptr);
        for (int r = 1; r < kRows; ++r) {
            lxw_row_t row = lxw_row_t(r);
            lxw_datetime dt = {2024, 1 + (r % 12), 1 + (r % 28), 0, 0, 0};
            worksheet_write_number(ws, row, 0, r / 2 + 1, nullptr);
            worksheet_write_datetime(ws, row, 1, &dt, date);
            worksheet_write_string(ws, row, 2, accounts[r % 8], nullptr);
            double value = (r * 7919 % 1000000) / 100.0;
            worksheet_write_number(ws, row, r % 2 ? 3 : 4, value, amount);
            worksheet_write_number(ws, row, r % 2 ? 4 : 3, 0, amount);
            std::string memo = "Invoice " + std::to_string(r % 5000);
            worksheet_write_string(ws, row, 5, memo.c_str(), nullptr);
            worksheet_write_string(ws, row, 6, r % 3 ? "East" : "West", nullptr);
            worksheet_write_string(ws, row, 7, accounts[(r / 3) % 8], nullptr);
            worksheet_write_number(ws, row, 8, 10000 + r, nullptr);
            worksheet_write_number(ws, row, 9, 1.0 / (1 + r % 7), nullptr);
        }
        workbook_close(wb);
        return p;
    }();
    return path;
}

long MaxRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_ExportXlsxMillionCells(benchmark::State& state)
{
    rtl::ResetSettingsForTests();
    const QString& path = BenchWorkbook();
    qsizetype chars = 0;
    size_t notes = 0;
    // Argument 1: with the notes on the cells, as a load asks for them.
    const bool withNotes = state.range(0) != 0;
    for (auto _ : state) {
        QString text, error;
        TWorkbookNotes cellNotes;
        if (!WorkbookExportText(path, u',', text, error, withNotes ? &cellNotes : nullptr))
            state.SkipWithError(error.toUtf8().constData());
        chars = text.size();
        notes = cellNotes.Cells.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["cell_notes"] = double(notes);
    state.counters["cells"] = kRows * kColumns;
    state.counters["cells/s"] = benchmark::Counter(double(kRows) * kColumns * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["text_chars"] = double(chars);
    state.counters["max_rss_MiB"] = double(MaxRssKiB()) / 1024.0;
    state.counters["file_KiB"] = double(QFile(path).size()) / 1024.0;
}
BENCHMARK(BM_ExportXlsxMillionCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
