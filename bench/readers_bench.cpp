// Speed of the date and amount readers on the texts banks write most.
#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/rtl.h"

#include <benchmark/benchmark.h>

namespace {

// Fixes the clock at noon on 2026-06-15, so any reading that depends on today gives the same
// answer in every run, and lets a dot separate date parts for texts like "15.01.2024".
void SetUpReaders()
{
    rtl::ResetSettingsForTests();
    rtl::SetClockForTests(rtl::EncodeDate(2026, 6, 15) + 0.5);
    ResetReaderStateForTests();
    TDateHelper::SetPreferredDateFormat("m/d/y");
    TDateHelper::ConsiderDotAsSeparator(true);
}

void BM_ConvertDate(benchmark::State& state, const char* text, bool fullRules = false)
{
    SetUpReaders();
    // With `fullRules` the shortcut is switched off for this benchmark alone; the last line
    // switches it back on so later benchmarks start with it.
    TDateHelper::UseFastPathsForTests(!fullRules);
    const QString s = QString::fromUtf8(text);
    // `d` starts at 0, so the check after the loop is true only when no call ever filled it in.
    TDate d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TDateHelper::ConvertDate(s, d, QString(), 0));
        benchmark::DoNotOptimize(d);
    }
    // The benchmark is reported as an error, not timed, when the text is not read, so a reader
    // that starts rejecting it cannot pass for a fast one.
    if (d == 0) state.SkipWithError("not read as a date");
    TDateHelper::UseFastPathsForTests(true);
}

// A text that is no date, as the line splitter and the column guess ask.
void BM_NotADate(benchmark::State& state, const char* text)
{
    SetUpReaders();
    const QString s = QString::fromUtf8(text);
    bool read = false;
    for (auto _ : state) {
        read = TDateHelper::IsDate(s);
        benchmark::DoNotOptimize(read);
    }
    // The check is the reverse of the others: a text that reads as a date fails this benchmark.
    if (read) state.SkipWithError("read as a date");
}

void BM_TryConvertAmount(benchmark::State& state, const char* text, bool fullRules = false)
{
    SetUpReaders();
    TAmountHelper::UseFastPathsForTests(!fullRules);
    const QString s = QString::fromUtf8(text);
    double d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TAmountHelper::TryConvertAmount(s, d, false));
        benchmark::DoNotOptimize(d);
    }
    // As with dates, a `d` still at 0 means the text was never read as an amount.
    if (d == 0) state.SkipWithError("not read as an amount");
    TAmountHelper::UseFastPathsForTests(true);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ConvertDate, us_slashes, "01/15/2024");
BENCHMARK_CAPTURE(BM_ConvertDate, iso, "2024-01-15");
BENCHMARK_CAPTURE(BM_ConvertDate, dotted, "15.01.2024");
BENCHMARK_CAPTURE(BM_ConvertDate, month_name, "Jan 15, 2024");
BENCHMARK_CAPTURE(BM_TryConvertAmount, thousands, "1,234.56");
BENCHMARK_CAPTURE(BM_TryConvertAmount, parentheses, "(12.50)");
BENCHMARK_CAPTURE(BM_TryConvertAmount, decimal_comma, "1.234,56");

// The same texts through the full rules only (no shortcut), and a few texts
// that the shortcut does not take.
BENCHMARK_CAPTURE(BM_ConvertDate, us_slashes_full, "01/15/2024", true);
BENCHMARK_CAPTURE(BM_ConvertDate, iso_full, "2024-01-15", true);
BENCHMARK_CAPTURE(BM_ConvertDate, dotted_full, "15.01.2024", true);
BENCHMARK_CAPTURE(BM_ConvertDate, month_name_full, "Jan 15, 2024", true);
// These run with the shortcut on, so they time the way these texts take when the shortcut does not
// handle them.
BENCHMARK_CAPTURE(BM_ConvertDate, day_month_name, "15 Jan 2024");
BENCHMARK_CAPTURE(BM_ConvertDate, with_time, "01/15/2024 10:30:00");
BENCHMARK_CAPTURE(BM_ConvertDate, en_dashes, "2024\u201301\u201315");
BENCHMARK_CAPTURE(BM_ConvertDate, long_weekday, "Monday, January 15, 2024");
BENCHMARK_CAPTURE(BM_ConvertDate, long_french, "lundi 15 janvier 2024");
BENCHMARK_CAPTURE(BM_ConvertDate, dotted_spaced, "2024. 01. 15.");
// Both texts look partly like dates, with digits and separators or a day and a month name, yet the
// reader must reject them.
BENCHMARK_CAPTURE(BM_NotADate, negative_amount, "-1,234.56");
BENCHMARK_CAPTURE(BM_NotADate, memo, "Invoice 1234 of 15 Jan");
BENCHMARK_CAPTURE(BM_TryConvertAmount, thousands_full, "1,234.56", true);
BENCHMARK_CAPTURE(BM_TryConvertAmount, parentheses_full, "(12.50)", true);
BENCHMARK_CAPTURE(BM_TryConvertAmount, decimal_comma_full, "1.234,56", true);
// A currency sign and a "DR" suffix, forms the plain amount texts above do not carry.
BENCHMARK_CAPTURE(BM_TryConvertAmount, currency, "$1,234.56");
BENCHMARK_CAPTURE(BM_TryConvertAmount, debit_suffix, "100.00 DR");
