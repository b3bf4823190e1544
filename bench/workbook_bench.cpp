// Export of a generated 1,000,000-cell .xlsx (100,000 journal rows of ten
// columns: dates, entry numbers, shared-string accounts and memos, amounts
// with a number format) to delimited text in memory, without and with the
// notes on the cells that a load asks for; and of a 65,000-row .xls (the
// most rows such a workbook holds) whose rows' records go down the sheet or
// come the other way round, with the notes. Then a journal of two lines
// with one text far off, at row 53,784 and column 7,064, as a stray note
// leaves one: its export, and its conversion on the command line.
#include "bench_command_line.h"
#include "bench_journal_book.h"
#include "bench_memory.h"

#include "formats/workbook/BiffRecords.h"
#include "formats/workbook/Workbook.h"
#include "formats/workbook/WorkbookWriter.h"
#include "model/rtl.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <string>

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
    state.counters["max_rss_MiB"] = double(StatusBytes("VmHWM")) / (1024.0 * 1024.0);
    state.counters["file_KiB"] = double(QFile(path).size()) / 1024.0;
}
BENCHMARK(BM_ExportXlsxMillionCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

constexpr int kXlsRows = 65000;
constexpr int kXlsColumns = 5;

uint16_t Le16(const char* p) { return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8)); }

// A journal of kXlsRows rows (entry, date, account, amount, memo) written
// by our own .xls writer; `reversed`: the records of its rows then put the
// other way round, the header's last, as a script that writes its header
// at the end leaves them. The writer keeps the stream in one run of the
// file and the cells between the sheet's DIMENSIONS and WINDOW2 records,
// one NUMBER or LABELSST record a cell.
QByteArray BenchXls(bool reversed)
{
    using namespace workbook;
    int r = 0;
    const char* accounts[] = {"Cash", "Accounts Receivable", "Sales, retail", "Rent"};
    QByteArray bytes;
    QString error;
    WriteXlsBytes(
        QStringLiteral("Journal"), {"General", "m/d/yyyy", "#,##0.00"},
        [&](std::vector<TSheetCell>& row) {
            if (r == kXlsRows)
                return false;
            if (r == 0)
                row = {TSheetCell::Text("Entry"), TSheetCell::Text("Date"), TSheetCell::Text("Account"),
                       TSheetCell::Text("Amount"), TSheetCell::Text("Memo")};
            else
                row = {TSheetCell::Number(r / 2 + 1, 0), TSheetCell::Date(45292 + r % 365, 1),
                       TSheetCell::Text(QString::fromLatin1(accounts[r % 4])),
                       TSheetCell::Number((r % 2 ? 1 : -1) * (r * 7919 % 1000000) / 100.0, 2),
                       TSheetCell::Text(QStringLiteral("Invoice %1").arg(r % 5000))};
            ++r;
            return true;
        },
        bytes, error);
    if (!reversed)
        return bytes;
    // The sheet's BOF record (16 bytes), then its DIMENSIONS record (14).
    const char bof[] = {char(rtBOF & 0xFF), char(rtBOF >> 8), 16, 0, char(bvBiff8 & 0xFF), char(bvBiff8 >> 8),
                        char(bsWorksheet), 0};
    const qsizetype sheet = bytes.indexOf(QByteArray(bof, 8));
    if (sheet < 0 || Le16(bytes.constData() + sheet + 20) != rtDimensions)
        return QByteArray();
    const qsizetype first = sheet + 20 + 4 + 14;
    std::vector<std::pair<qsizetype, qsizetype>> rows;  // each row's records: start, end
    qsizetype at = first;
    while (at + 8 <= bytes.size() && Le16(bytes.constData() + at) != rtWindow2) {
        const uint16_t row = Le16(bytes.constData() + at + 4);
        if (rows.empty() || row != Le16(bytes.constData() + rows.back().first + 4))
            rows.push_back({at, at});
        at += 4 + Le16(bytes.constData() + at + 2);
        rows.back().second = at;
    }
    QByteArray cells;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        cells += bytes.mid(row->first, row->second - row->first);
    bytes.replace(first, cells.size(), cells);
    return bytes;
}

// Argument 1: the rows' records the other way round, read by row.
void BM_ExportXlsRows(benchmark::State& state)
{
    rtl::ResetSettingsForTests();
    const bool reversed = state.range(0) != 0;
    const QByteArray bytes = BenchXls(reversed);
    QString text, ordered, error;
    TWorkbookNotes notes;
    // Either form reads as the rows in order.
    if (!WorkbookExportBytes(bytes, u',', text, error, &notes) ||
        !WorkbookExportBytes(BenchXls(false), u',', ordered, error) || text != ordered)
        state.SkipWithError("the .xls does not read as its rows in order");
    for (auto _ : state) {
        WorkbookExportBytes(bytes, u',', text, error, &notes);
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["cells/s"] = benchmark::Counter(double(kXlsRows) * kXlsColumns * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["file_KiB"] = double(bytes.size()) / 1024.0;
    state.counters["max_rss_MiB"] = double(StatusBytes("VmHWM")) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportXlsRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Two journal lines and a text far off them, written once per process.
const QString& FarValueWorkbook()
{
    static const QString path = [] {
        const QString p = BenchFolder().path() + QStringLiteral("/far_value.xlsx");
        TJournalBook book(p, "#,##0.00", {"Entry", "Date", "Account", "Debit", "Credit", "Memo"});
        lxw_datetime day = {2024, 1, 15, 0, 0, 0};
        for (int side = 0; side < 2; ++side) {
            const lxw_row_t row = lxw_row_t(side + 1);
            worksheet_write_number(book.Sheet, row, 0, 1, nullptr);
            worksheet_write_datetime(book.Sheet, row, 1, &day, book.Date);
            worksheet_write_string(book.Sheet, row, 2, kJournalAccounts[side * 2], nullptr);
            worksheet_write_number(book.Sheet, row, side ? 4 : 3, 1234.5, book.Amount);
            worksheet_write_string(book.Sheet, row, 5, "Rent, January", nullptr);
        }
        worksheet_write_string(book.Sheet, 53783, 7063, "see the note", nullptr);
        return book.Close() ? p : QString();
    }();
    return path;
}

// Argument 0: the export to text, with the notes a load asks for;
// 1: "talvo /OUTPUT far_value.xlsx out.iif".
void BM_FarValue(benchmark::State& state)
{
    const QString& path = FarValueWorkbook();
    if (path.isEmpty()) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    const QString out = BenchFolder().path() + QStringLiteral("/far_value.iif");
    qsizetype chars = 0;
    int exitCode = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            rtl::ResetSettingsForTests();
            QString text, error;
            TWorkbookNotes notes;
            if (!WorkbookExportText(path, u',', text, error, &notes))
                state.SkipWithError(error.toUtf8().constData());
            chars = text.size();
        } else {
            ResetForCommandLineRun(out);
            exitCode = ConvertOnCommandLine(path, out);
            if (!QFile::exists(out))
                state.SkipWithError("the conversion wrote nothing");
        }
    }
    if (state.range(0) == 0)
        state.counters["text_chars"] = double(chars);
    else
        state.counters["exit_code"] = exitCode;
    state.counters["file_KiB"] = double(QFile(path).size()) / 1024.0;
    state.counters["max_rss_MiB"] = double(StatusBytes("VmHWM")) / (1024.0 * 1024.0);
}
BENCHMARK(BM_FarValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
