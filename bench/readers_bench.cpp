// Speed of the date and amount readers on the texts banks write most.
#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/rtl.h"

#include <benchmark/benchmark.h>

namespace {

void SetUpReaders()
{
    rtl::ResetSettingsForTests();
    rtl::SetClockForTests(rtl::EncodeDate(2026, 6, 15) + 0.5);
    ResetReaderStateForTests();
    TDateHelper::SetPreferredDateFormat("m/d/y");
    TDateHelper::ConsiderDotAsSeparator(true);
}

void BM_ConvertDate(benchmark::State& state, const char* text)
{
    SetUpReaders();
    const QString s = QString::fromUtf8(text);
    TDate d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TDateHelper::ConvertDate(s, d, QString(), 0));
        benchmark::DoNotOptimize(d);
    }
    if (d == 0) state.SkipWithError("not read as a date");
}

void BM_TryConvertAmount(benchmark::State& state, const char* text)
{
    SetUpReaders();
    const QString s = QString::fromUtf8(text);
    double d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TAmountHelper::TryConvertAmount(s, d, false));
        benchmark::DoNotOptimize(d);
    }
    if (d == 0) state.SkipWithError("not read as an amount");
}

}  // namespace

BENCHMARK_CAPTURE(BM_ConvertDate, us_slashes, "01/15/2024");
BENCHMARK_CAPTURE(BM_ConvertDate, iso, "2024-01-15");
BENCHMARK_CAPTURE(BM_ConvertDate, dotted, "15.01.2024");
BENCHMARK_CAPTURE(BM_ConvertDate, month_name, "Jan 15, 2024");
BENCHMARK_CAPTURE(BM_TryConvertAmount, thousands, "1,234.56");
BENCHMARK_CAPTURE(BM_TryConvertAmount, parentheses, "(12.50)");
BENCHMARK_CAPTURE(BM_TryConvertAmount, decimal_comma, "1.234,56");
