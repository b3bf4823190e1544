/*
 * Tests the date reader TDateHelper. It covers numeric, named-month, localized and time-bearing
 * texts turned into TDate values, texts refused as dates, the two-digit year window, how confirmed
 * day-month orders are learned and weighed, separator lists, month-name lookup, time detection and
 * dates found inside longer texts. Each test starts from StartReaderTest's state with dots counted
 * as separators, and many tests change shared reader state: rtl::Settings, the preferred and
 * confirmed orders, the clock and the fast-path switch. Most checks go through Read, which also
 * checks that a failure zeroes the date and a success lands at 13:00.
 */
#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/rtl.h"
#include "support/ModelTestState.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include <cmath>
#include <map>
#include <random>
#include <string>

namespace {

// Every test starts from the same reader state: US settings, the clock
// pinned to 15 June 2026, month-day-year preferred, dots counted as date
// separators.
class DateReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartReaderTest();
        // Dots are switched on after the common start, so the tests that need them off
        // (DateSeparators, DotsAsSeparators, part of DatesAsTheLocalesWriteThem) turn them off
        // themselves.
        TDateHelper::ConsiderDotAsSeparator(true);
    }
    void TearDown() override { EndReaderTest(); }
};

// Prints the decoded year, month and day zero-padded, so the time of day is ignored and dates
// compare as text. For example, 15 January 2021 at 13:00 gives "2021-01-15".
std::string Ymd(TDate d)
{
    int y = 0, m = 0, dd = 0;
    rtl::DecodeDate(d, y, m, dd);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, dd);
    return buf;
}

// The date a text reads as, "-" when it is not one. A date that reads is
// at 13:00 of its day.
std::string Read(const QString& text, const QString& format = QString(), int yearToUse = 0)
{
    // Starting at 99 lets the failure check below see that a refused text resets the date to 0
    // rather than leaving it alone.
    TDate d = 99;
    // The default QString() is null, so the overload taking an order is used only when a test
    // names one.
    const bool ok = format.isNull() ? TDateHelper::ConvertDate(text, d, yearToUse)
                                    : TDateHelper::ConvertDate(text, d, format, yearToUse);
    if (!ok) {
        EXPECT_EQ(d, 0) << text.toStdString();
        return "-";
    }
    // The time must be 13:00 even when the text carries its own time, as in DatesWithTimes, so a
    // written time is not kept.
    EXPECT_NEAR(d - std::floor(d), 13.0 / 24.0, 1e-9) << text.toStdString();
    return Ymd(d);
}

struct DateCase {
    const char* text;
    const char* expected;  // yyyy-mm-dd, or "-" when not a date
};

// Every case goes through Read, so besides the date each failure also checks the zeroed result and
// each success the 13:00 time.
void CheckDates(const DateCase* cases, size_t n, const QString& format = QString(), int year = 0)
{
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(Read(QString::fromUtf8(cases[i].text), format, year), cases[i].expected)
            << "'" << cases[i].text << "'";
}

// Shared with the shortcut test below. 15 cannot be a month, so "15/01/2021" reads day first even
// though month first is preferred. Yearless forms such as "15.01." take the clock's year, 2026.
const DateCase kForms[] = {
    {"01/15/2021", "2021-01-15"},
    {"15/01/2021", "2021-01-15"},
    {"03/04/2021", "2021-03-04"},
    {"1/5/2021", "2021-01-05"},
    {"01-15-2021", "2021-01-15"},
    {"2021-01-15", "2021-01-15"},
    {"2021/01/15", "2021-01-15"},
    {"2021.01.15", "2021-01-15"},
    {"15.01.2021", "2021-01-15"},
    {"1.5.2021", "2021-01-05"},
    {"15.01.21", "2021-01-15"},
    {"20210115", "2021-01-15"},
    {"150121", "2021-01-15"},
    {"15.01.", "2026-01-15"},
    {"01/15", "2026-01-15"},
    {"12/15A", "2026-12-15"},
    {"Jan 15, 2021", "2021-01-15"},
    {"January 15, 2021", "2021-01-15"},
    {"Jan. 15, 2021", "2021-01-15"},
    {"Aug 15, 2021", "2021-08-15"},
    {"August 15, 2021", "2021-08-15"},
    {"15 January 2021", "2021-01-15"},
    {"15 Jan 2021", "2021-01-15"},
    {"5-AUG-21", "2021-08-05"},
    {"15th January 2021", "2021-01-15"},
    {"January 1st, 2021", "2021-01-01"},
    {"15-JAN-21", "2021-01-15"},
    {"15JAN2021", "2021-01-15"},
    {"JAN152021", "2021-01-15"},
    {"1/15'21", "2021-01-15"},
    {"2021\u5E741\u670815\u65E5", "2021-01-15"},
    {"Mon 15 Jan 2021 10:30 EST", "2021-01-15"},
    {"Tue Jan 15 2021 10:30:00 GMT+0100 (UTC)", "2021-01-15"},
    {"02/29/2024", "2024-02-29"},
};

TEST_F(DateReaderTest, FormsOfDates) { CheckDates(kForms, std::size(kForms)); }

// Also shared with the shortcut test. These cover out-of-range parts ("00/00/0000", "13/13/2021"),
// a word or stars in front, bare numbers and amounts, none of which may read.
const DateCase kNotDates[] = {
    {"", "-"},           {" ", "-"},          {"1", "-"},           {"12", "-"},
    {"ab", "-"},         {":", "-"},          {":1", "-"},          {"1:", "-"},
    {"::", "-"},         {"T:", "-"},         {"1:2", "-"},         {"12:30", "-"},
    {"1.234,56", "-"},   {"#123", "-"},       {"$12/15", "-"},      {"00/00/0000", "-"},
    {"BALANCE 01/15/2021", "-"},              {"**01/15/2021", "-"},
    {"13/13/2021", "-"},  {"1.2.3.4", "-"},   {"12345", "-"},       {"abc", "-"},
    {"Friday", "-"},      {"99999999", "-"},  {"(12.50)", "-"},     {"1,50", "-"},
};

TEST_F(DateReaderTest, TextsThatAreNotDates) { CheckDates(kNotDates, std::size(kNotDates)); }

// 2100 is a century year not divisible by 400, so it has no 29 February, while 2000 does.
TEST_F(DateReaderTest, TwentyNinthOfFebruaryOnlyInLeapYears)
{
    const DateCase cases[] = {
        {"02/29/2021", "-"}, {"29/02/21", "-"},  {"29.02.2023", "-"}, {"Feb 29, 2100", "-"},
        {"02/29/2024", "2024-02-29"},            {"29.02.2000", "2000-02-29"},
    };
    CheckDates(cases, std::size(cases));
}

TEST_F(DateReaderTest, TwoDigitYears)
{
    // With the clock at 2026, two-digit years 00 to 55 go to the 2000s, 70 to 99 to the 1900s, and
    // 56 to 69 are refused. Four-digit years are taken from 1902 to 9998.
    // StartUpFollowsTheSystemFormatAndClock shows the window moving with the clock.
    const DateCase cases[] = {
        {"12/31/99", "1999-12-31"}, {"12/31/70", "1970-12-31"}, {"12/31/00", "2000-12-31"},
        {"12/31/55", "2055-12-31"}, {"12/31/56", "-"},          {"12/31/60", "-"},
        {"12/31/69", "-"},          {"12/31/156", "-"},         {"12/31/1901", "-"},
        {"12/31/1902", "1902-12-31"}, {"12/31/9998", "9998-12-31"}, {"12/31/9999", "-"},
    };
    CheckDates(cases, std::size(cases));

    // Quicken files write 20xx years as '85 after the day.
    TDateHelper::ProcessQuickenDates(true);
    // With the switch on, only the apostrophe form is moved: "'85" reads 2085 while "/85" stays
    // 1985, and "'21" is 2021 either way.
    const DateCase quicken[] = {
        {"1/15'85", "2085-01-15"}, {"1/15/85", "1985-01-15"}, {"1/15'21", "2021-01-15"},
    };
    CheckDates(quicken, std::size(quicken));
}

TEST_F(DateReaderTest, YearToUseAndOrders)
{
    // A year of -1 refuses yearless dates, a positive year fills them in, and 0 takes the clock's
    // year.
    EXPECT_EQ(Read("15.01.", QString(), -1), "-");
    EXPECT_EQ(Read("15.01.", QString(), 2020), "2020-01-15");
    EXPECT_EQ(Read("01/15", "m/d/y", 0), "2026-01-15");
    // IsDate accepts a day and month without a year, while isFullDate requires the year.
    EXPECT_TRUE(TDateHelper::IsDate("01/15"));
    EXPECT_FALSE(TDateHelper::isFullDate("01/15"));
    EXPECT_TRUE(TDateHelper::isFullDate("01/15/2021"));

    // The named order is tried first, then the others in turn.
    EXPECT_EQ(Read("03/04/2021", "d/m/y"), "2021-04-03");
    // Upper- and lower-case names of an order read alike here.
    EXPECT_EQ(Read("03/04/2021", "D/M/Y"), "2021-04-03");
    // The text's year is last, so the named year-first order does not fit; the order tried next
    // reads month first.
    EXPECT_EQ(Read("03/04/2021", "y/m/d"), "2021-03-04");
    EXPECT_EQ(Read("2021/04/03", "d/m/y"), "2021-04-03");
    // Eight digits not written year first follow the first letter of the
    // named order (upper case only).
    EXPECT_EQ(Read("01152021", "m/d/y"), "2021-01-15");
    // With a year-first order named, the eight digits 01152021 are refused rather than read as
    // month, day, year.
    EXPECT_EQ(Read("01152021", "Y/M/D"), "-");
}

TEST_F(DateReaderTest, LearningTheOrder)
{
    // 03 and 04 both fit as months, so nothing is confirmed and the confirmed order stays the
    // lower-case preferred one.
    EXPECT_EQ(Read("03/04/2021"), "2021-03-04");
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "m/d/y") << "an ambiguous date confirms nothing";
    // A day of 15 can only be month first, which confirms the order; confirmed orders are reported
    // in upper case.
    EXPECT_EQ(Read("01/15/2021"), "2021-01-15");
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "M/D/Y");
    // The confirmed order agrees with the preferred one, so no rescan is asked for.
    EXPECT_FALSE(TDateHelper::RescanNeeded());

    EXPECT_EQ(Read("15/01/2021"), "2021-01-15");
    // Two day-first dates now outweigh the single month-first one. The confirmed order switches,
    // and since it differs from the preferred one a rescan is needed.
    EXPECT_EQ(Read("16/01/2021"), "2021-01-16");
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "D/M/Y");
    EXPECT_TRUE(TDateHelper::RescanNeeded());
    // Promoting the confirmed order makes it preferred in upper case, while GetCurrentDateFormat
    // reports it in lower case. The ambiguous 03/04 then reads day first.
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "D/M/Y");
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), "d/m/y");
    EXPECT_EQ(Read("03/04/2021"), "2021-04-03");
}

TEST_F(DateReaderTest, WhichDatesConfirmAnOrder)
{
    struct Case {
        const char* text;
        bool confirms;
    } cases[] = {
        {"15/01/2021", true},   {"15/01/22", true},    {"15/01/26", true},
        {"15/01/21", false},    {"15/01/27", false},   {"15/01/1999", false},
        {"15 JAN 2021", true},  {"15 JAN 1999", false}, {"12/01/2021", false},
        {"20210115", true},     {"150121", false},
    };
    // Each case resets the preferred order first, which also brings the confirmed order back to
    // it, so one case's confirmation cannot leak into the next. With the clock at 2026, two-digit
    // years 22 and 26 confirm but 21, 27 and 1999 do not, and the six-digit 150121 does not
    // either.
    for (const Case& c : cases) {
        TDateHelper::SetPreferredDateFormat("m/d/y");
        EXPECT_NE(Read(c.text), "-") << c.text;
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat() != "m/d/y", c.confirms) << c.text;
    }
}

TEST_F(DateReaderTest, OrderStateAndWeights)
{
    // The name is reduced to its letters in lower case. An empty name leaves the previous order,
    // and an unknown one falls back to m/d/y.
    TDateHelper::SetPreferredDateFormat("DD/MM/YYYY");
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "d/m/y");
    TDateHelper::SetPreferredDateFormat("");
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "d/m/y");
    TDateHelper::SetPreferredDateFormat("Q");
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "m/d/y");

    // weights 0, 2, 2: the first of the heaviest wins
    TDateHelper::SetConfirmedDateFormat("d/m/y");
    TDateHelper::SetConfirmedDateFormat("D/M/Y");
    TDateHelper::SetConfirmedDateFormat("Y/M/D");
    TDateHelper::SetConfirmedDateFormat("Y/M/D");
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    // D/M/Y and Y/M/D both weigh 2, and D/M/Y comes first in the list of orders.
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "D/M/Y");

    // no weight: the confirmed order becomes preferred
    TDateHelper::SetPreferredDateFormat("m/d/y");
    TDateHelper::SetConfirmedDateFormat("Y/M/D");
    TDateHelper::ResetDateFormatWeights();
    // With the weights cleared, the confirmed order is taken as it is.
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "Y/M/D");

    // only the first letter counts
    TDateHelper::SetPreferredDateFormat("m/d/y");
    TDateHelper::SetConfirmedDateFormat("M/D/Y");
    // M/D/Y and m/d/y share their first letter, so they count as the same order.
    EXPECT_FALSE(TDateHelper::RescanNeeded());

    // Indexes are 0 for month first, 1 for day first, 2 for year first and -1 for an unknown name.
    // A negative index gives the first name, an index past the end gives an empty string, and a
    // list passed in is used instead of the built-in names.
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("DD.MM.YYYY"), 1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("yyyy-mm-dd"), 2);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("Q"), -1);
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-3), "m/d/y");
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3), "");
    const QStringList other = {"a", "b"};
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &other), "b");
    EXPECT_EQ(TDateHelper::DateFormatNames[2], "Y/M/D");
    EXPECT_TRUE(InRangeInt(5, 5, 6));
    EXPECT_FALSE(InRangeInt(7, 5, 6));
}

TEST_F(DateReaderTest, DateSeparators)
{
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{"/", "-", "'"}));
    TDateHelper::ConsiderDotAsSeparator(true);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{"/", "-", ".", "'"}));
    // the confirmation switch counts, but the list is not made anew
    TDateHelper::ConsiderDotAsSeparator(false);
    TDateHelper::DateDotSeparatorConfirmed(true);
    EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{"/", "-", ".", "'"}));

    // a system whose separator is "." puts it first whatever the switches say
    ResetReaderStateForTests();
    rtl::Settings().DateSeparator = u'.';
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{".", "/", "-", "'"}));
}

TEST_F(DateReaderTest, DotsAsSeparators)
{
    TDateHelper::ConsiderDotAsSeparator(false);
    // With dots off, dotted dates still read when day and month have two digits or the year comes
    // first. "1.5.2021" and "15.1.2021" are refused.
    const DateCase cases[] = {
        {"1.5.2021", "-"},           {"15.01.2021", "2021-01-15"}, {"15.01.21", "2021-01-15"},
        {"2021.01.15", "2021-01-15"}, {"15.1.2021", "-"},           {"Jan. 15, 2021", "2021-01-15"},
    };
    CheckDates(cases, std::size(cases));
}

TEST_F(DateReaderTest, StartUpFollowsTheSystemFormatAndClock)
{
    // A system format starting with the day makes day first preferred; year-first and month-first
    // formats both give m/d/y.
    rtl::Settings().ShortDateFormat = "dd.MM.yyyy";
    TDateHelper::ResetForTests();
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "d/m/y");
    rtl::Settings().ShortDateFormat = "yyyy-MM-dd";
    TDateHelper::ResetForTests();
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "m/d/y");
    rtl::Settings().ShortDateFormat = "M/d/yyyy";
    TDateHelper::ResetForTests();
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "m/d/y");
    EXPECT_EQ(TDateHelper::CurrentYear(), 2026);

    // the default year and the two-digit window follow the pinned clock
    rtl::SetClockForTests(rtl::EncodeDate(2040, 3, 1));
    TDateHelper::ResetForTests();
    EXPECT_EQ(TDateHelper::CurrentYear(), 2040);
    EXPECT_EQ(Read("15.01."), "2040-01-15");
    // At 2040 the window has moved: 69 now reads 2069, while 70 stays 1970.
    EXPECT_EQ(Read("12/31/69"), "2069-12-31");
    EXPECT_EQ(Read("12/31/70"), "1970-12-31");
    TDateHelper::SetCurrentYear(2000);
    // Setting the current year to 2000 alone makes the two-digit year 35 refused.
    EXPECT_EQ(Read("12/31/35"), "-");
}

TEST_F(DateReaderTest, FormatHelpers)
{
    // Each separator is wrapped in double quotes, and a format already quoted is left as it is.
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("MM/DD/YY"), "MM\"/\"DD\"/\"YY");
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("MM\"/\"DD\"/\"YY"), "MM\"/\"DD\"/\"YY");
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("DD.MM.YYYY hh:nn"),
              "DD\".\"MM\".\"YYYY\" \"hh\":\"nn");

    const TDate t = rtl::EncodeDate(2021, 1, 15) + 0.5;
    EXPECT_EQ(TDateHelper::MomentsBetween(t, t), 0);
    // A zero date on either side gives 0.
    EXPECT_EQ(TDateHelper::MomentsBetween(t, 0), 0);
    EXPECT_EQ(TDateHelper::MomentsBetween(0, t), 0);
    const TDate later = t + 1.25 / 86400.0;
    // The count is in tenths of a second, with the fraction cut off: 1.25 s gives 12, the reverse
    // order gives -12, and one day gives 864000.
    EXPECT_EQ(TDateHelper::MomentsBetween(later, t), 12);
    EXPECT_EQ(TDateHelper::MomentsBetween(t, later), -12);
    EXPECT_EQ(TDateHelper::MomentsBetween(t + 1, t), 864000);
}

// ------------------------------------------- dates as the locales write them

TEST_F(DateReaderTest, DatesAsTheLocalesWriteThem)
{
    const DateCase cases[] = {
        // dashes of word processors are "-"
        {"2024\u201301\u201305", "2024-01-05"},
        {"2024\u201001\u201005", "2024-01-05"},
        {"15\u201101\u20112024", "2024-01-15"},
        {"5\u2014Jan\u201424", "2024-01-05"},
        {"01\u221215\u22122024", "2024-01-15"},
        {"2024\uFF0D01\uFF0D15 10:30:00", "2024-01-15"},
        // a trailing dot, a space after the separator, the year word and
        // direction marks are decoration
        {"2024. 01. 15.", "2024-01-15"},
        {"15. 01. 2024.", "2024-01-15"},
        {"15. 1. 24.", "2024-01-15"},
        {"15.1.24.", "2024-01-15"},
        {"15.01.24 \u0433.", "2024-01-15"},
        {"15\u200F/1\u200F/2024", "2024-01-15"},
        {"15/01 2024", "2024-01-15"},
        // weekdays in front, a dot after the day, month names of any language
        {"Monday, January 15, 2024", "2024-01-15"},
        {"lundi 15 janvier 2024", "2024-01-15"},
        {"lunes, 15 de enero de 2024", "2024-01-15"},
        {"15. Januar 2024", "2024-01-15"},
        {"Montag, 15. Januar 2024", "2024-01-15"},
        {"\u043F\u043E\u043D\u0435\u0434\u0435\u043B\u044C\u043D\u0438\u043A, 15 "
         "\u044F\u043D\u0432\u0430\u0440\u044F 2024 \u0433.",
         "2024-01-15"},
        {"2024\u5E741\u670815\u65E5 \u661F\u671F\u4E00", "2024-01-15"},
        {"2024\uB144 1\uC6D4 15\uC77C \uC6D4\uC694\uC77C", "2024-01-15"},
        {"2024. janu\u00E1r 15., h\u00E9tf\u0151", "2024-01-15"},
        {"pirmdiena, 2024. gada 15. janv\u0101ris", "2024-01-15"},
        {"Wednesday, 5 June 2024", "2024-06-05"},
        // a word that names different months in different languages: the
        // weekday tells the language, else it is not read
        {"wtorek, 5 listopada 2024", "2024-11-05"},
        {"utorak, 15. listopada 2024.", "2024-10-15"},
        {"15 listopada 2024", "-"},
        // still not dates: a word no date holds, a symbol, too many numbers,
        // numbers with no separator, dots when dots do not separate
        {"Rent January 15, 2024", "-"},
        {"15 janvier 2024 $", "-"},
        {"lundi 15 janvier 2024 10", "-"},
        {"15 01 2024 \u0433.", "-"},
        {"janvier 15 f\u00E9vr. 2024", "-"},
    };
    CheckDates(cases, std::size(cases));
    // A two-digit year in front reads under the year-first order.
    EXPECT_EQ(Read("24. 1. 15.", "y/m/d"), "2024-01-15");
    // ... or the system's month names say which
    rtl::Settings().LongMonthNames[10] = "listopad";
    // This sets November's long name in the system settings, so the word reads without a weekday
    // to tell the language.
    EXPECT_EQ(Read("15 listopad 2024"), "2024-11-15");
    TDateHelper::ConsiderDotAsSeparator(false);
    // Dots are now off: the all-numeric dotted date is refused, while a dotted day before a month
    // word still reads.
    EXPECT_EQ(Read("2024. 01. 15."), "-");
    EXPECT_EQ(Read("15. Januar 2024"), "2024-01-15");
}

// Every locale's short and long date (Qt's formats, for the locales that
// write the digits 0-9) reads back as the date it shows.
TEST_F(DateReaderTest, EveryLocalesDatesReadBack)
{
    // Month words that name different months in different languages read
    // where the other words tell the language (a weekday) or the system's
    // month names say which; alone they are not read (never misread).
    const std::map<QString, const char*> exceptions = {
        {"ms_BN", "\"Mac\" is March in Malay and February in Basaa; no weekday tells which"},
    };
    // The report is capped near 20000 characters so a broad failure keeps the message bounded,
    // while failed and read count everything.
    int failed = 0, read = 0;
    std::string report;
    for (const QLocale& l :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        // Locales whose zero digit is not ASCII "0" are skipped.
        if (l.zeroDigit() != QStringLiteral("0")) continue;
        for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
            const QString format = l.dateFormat(type);
            // Two-digit years in front cannot be told from days: their
            // order is named.
            const QString order = format.startsWith(QStringLiteral("yy")) && !format.startsWith(QStringLiteral("yyyy"))
                                      ? QStringLiteral("y/m/d")
                                      : QString();
            for (int month = 1; month <= 12; ++month)
                for (int day : {5, 15}) {
                    if (type == QLocale::ShortFormat && day == 5) continue;  // 05/01 reads both ways
                    const QDate date(2024, month, day);
                    const QString text = l.toString(date, type);
                    ++read;
                    const std::string got = Read(text, order);
                    // Success means the ISO form of the date written.
                    if (got == date.toString(Qt::ISODate).toStdString()) continue;
                    // The exception list excuses only a refusal for its locale, never a wrong
                    // date.
                    if (got == "-" && exceptions.count(l.name())) continue;
                    ++failed;
                    if (report.size() < 20000)
                        report += l.name().toStdString() + " '" + text.toStdString() + "' -> " + got + "\n";
                }
        }
    }
    EXPECT_EQ(failed, 0) << failed << " of " << read << "\n" << report;
}

// ------------------------------------------------------------ month names

TEST_F(DateReaderTest, MonthNamesInOtherLanguages)
{
    // The first month word of any language known to the reader is replaced by its English name,
    // and the rest of the text is kept.
    EXPECT_EQ(TDateHelper::MonthToEnglish("15 MAART 2021"), "15 March 2021");
    EXPECT_EQ(TDateHelper::MonthToEnglish("3 FÉVRIER 2020"), "3 February 2020");
    EXPECT_EQ(TDateHelper::MonthToEnglish("1 Januar 2020"), "1 January 2020");
    EXPECT_EQ(TDateHelper::MonthToEnglish("1 January 2020"), "1 January 2020");
    EXPECT_EQ(TDateHelper::MonthToEnglish("GENERAL"), "GJanRAL") << "first occurrence, any word";
    EXPECT_EQ(TDateHelper::MonthToEnglish("12/01/2021"), "12/01/2021");

    // A month number from 1 to 12 is returned, or 0 when none is found. Leading spaces are
    // skipped, "MAYO" gives 5, and the two letters "JU" give 0.
    EXPECT_EQ(TDateHelper::LocateMonth("SEPTEMBRE 2020"), 9);
    EXPECT_EQ(TDateHelper::LocateMonth("JU"), 0);
    EXPECT_EQ(TDateHelper::LocateMonth("MAYO"), 5);
    EXPECT_EQ(TDateHelper::LocateMonth("  dec"), 12);
    EXPECT_EQ(TDateHelper::LocateMonth("15"), 0);
    EXPECT_EQ(TDateHelper::LocateMonth(""), 0);
    EXPECT_TRUE(TDateHelper::HasMonth("April"));
    EXPECT_FALSE(TDateHelper::HasMonth("Xyz"));

    // names of the system locale (from the format settings)
    rtl::Settings().ShortMonthNames[0] = "tammi";
    rtl::Settings().LongMonthNames[0] = "tammikuuta";
    // Names set at index 0 of the system settings are found as month 1, in long form or upper
    // case.
    EXPECT_EQ(TDateHelper::LocateMonth("tammikuuta 2021"), 1);
    EXPECT_EQ(TDateHelper::LocateMonth("TAMMI"), 1);

    EXPECT_TRUE(TDateHelper::MonthMatch("Jan.", true, true, ""));
    EXPECT_TRUE(TDateHelper::MonthMatch("maart", true, true, ""));
    EXPECT_TRUE(TDateHelper::MonthMatch("JANUARY 5", true, true, ""));
    // "Sept" is refused even though "Jan." and "maart" match.
    EXPECT_FALSE(TDateHelper::MonthMatch("Sept", true, true, ""));
    EXPECT_FALSE(TDateHelper::MonthMatch("15", true, true, ""));

    const DateCase cases[] = {
        {"15 MAART 2021", "2021-03-15"},   {"3 février 2020", "2020-02-03"},
        {"15 de enero de 2021", "2021-01-15"}, {"15 juin 2021", "2021-06-15"},
        {"15 März 2021", "2021-03-15"},    {"15 diciembre 2021", "2021-12-15"},
        {"15 agosto 2021", "2021-08-15"},  {"15 Oktober 2021", "2021-10-15"},
    };
    CheckDates(cases, std::size(cases));
}

// ----------------------------------------------------------------- times

TEST_F(DateReaderTest, IsTime)
{
    struct Case {
        const char* text;
        bool time;
    } cases[] = {
        {"12:30:45", true}, {"9:05 PM", true},  {"7:3 AM", true},  {"10:30 am", true},
        {"12:30", false},   {"ab:30:00", false}, {":30:00", false}, {"", false},
        {"12", false},      {"1:", false},      {"12:3x:00", false}, {"12:30:4", true},
        {"12:ab AM", false},
    };
    // Two colons make a time, as does one with AM or PM; "12:30" alone does not. Single-digit
    // fields such as "7:3 AM" and "12:30:4" are accepted, letters in a field are not.
    for (const Case& c : cases) EXPECT_EQ(TDateHelper::IsTime(c.text), c.time) << c.text;
}

TEST_F(DateReaderTest, DatesWithTimes)
{
    const DateCase cases[] = {
        // time after a date without spaces
        {"01/15/2021 10:30:00", "2021-01-15"},
        {"01/15/2021 10:30 PM", "2021-01-15"},
        {"2021-01-15T10:30:00Z", "2021-01-15"},
        {"2021-01-15T10:30:00", "2021-01-15"},
        {"2021-01-15 10:30:00", "2021-01-15"},
        {"15.01.2021 10:30", "2021-01-15"},
        {"15/01/2021 10:30", "2021-01-15"},
        {"15/01/2021 - 10:30:00", "2021-01-15"},
        // time after a date that holds spaces itself
        {"Jan 15, 2021 10:30 AM", "2021-01-15"},
        {"15 Jan 2021 10:30:00", "2021-01-15"},
        {"OCT 15 2021 10:30:00", "2021-10-15"},
        {"15 Jan 2021 9:05 PM", "2021-01-15"},
        {"Tuesday 01/15/2021 10:30:00", "2021-01-15"},
        {"15OCT2021 10:30:00", "2021-10-15"},
        // time in front
        {"10:30 01/15/2021", "2021-01-15"},
    };
    CheckDates(cases, std::size(cases));
}

// ------------------------------------------------------ dates in a text

TEST_F(DateReaderTest, DatesInsideTexts)
{
    TDate d1 = 0, d2 = 0;
    // Month first is preferred, so 01/05 is January 5, while 31/05 can only be day first.
    ASSERT_TRUE(TDateHelper::FindDateRange("FROM 01/05/2021 TO 31/05/2021", d1, d2));
    EXPECT_EQ(Ymd(d1), "2021-01-05");
    EXPECT_EQ(Ymd(d2), "2021-05-31");
    ASSERT_TRUE(TDateHelper::FindDateRange("01/05/2021 TO 15", d1, d2));
    EXPECT_EQ(Ymd(d1), "2021-01-05");
    // When the second part is not a date, the end of the range is the start.
    EXPECT_EQ(d2, d1);
    EXPECT_TRUE(TDateHelper::IsDateRange("01/05/2021 - 01/31/2021"));
    EXPECT_FALSE(TDateHelper::IsDateRange("nothing here"));
    EXPECT_FALSE(TDateHelper::IsDateRange(""));

    TDate d = 0;
    EXPECT_TRUE(TDateHelper::FindDate("STATEMENT DATE 01/15/2021", d));
    EXPECT_EQ(Ymd(d), "2021-01-15");
    EXPECT_FALSE(TDateHelper::FindDate("01/15 and more", d)) << "a date without its year";

    QString a, b;
    // The text is split into two day-month halves; month-day halves are refused.
    EXPECT_TRUE(TDateHelper::TwoDatesTogether("15 JAN 15 FEB", a, b));
    EXPECT_EQ(a, "15 JAN");
    EXPECT_EQ(b, "15 FEB");
    EXPECT_FALSE(TDateHelper::TwoDatesTogether("15 JAN", a, b));
    EXPECT_FALSE(TDateHelper::TwoDatesTogether("JAN 15 FEB 15", a, b));
}

// Short texts made of the characters the rules look at: every reader
// answers without reading outside the text (the sanitizer build checks).
TEST_F(DateReaderTest, ShortTextsAreSafe)
{
    // The 16 characters below make every text of up to three characters: 1 + 16 + 256 + 4096 =
    // 4369 texts.
    const QString alphabet = QStringLiteral(":1 T.,-/D(')$#A\u00A0");
    std::vector<QString> texts = {QString()};
    for (int len = 1; len <= 3; ++len) {
        std::vector<QString> next;
        // Only the texts from the last round are one character short, so each round extends just
        // those.
        for (const QString& t : texts)
            if (t.size() == len - 1)
                for (QChar c : alphabet) next.push_back(t + c);
        texts.insert(texts.end(), next.begin(), next.end());
    }
    for (const QString& t : texts) {
        TDate d = 0;
        // only day and month with a separator between ("1/1", "1.1", ...) read
        if (TDateHelper::ConvertDate(t, d, 0)) {
            // Only a digit, a separator and a digit may read as a date. The other readers are run
            // just to exercise them, and their answers are not checked.
            EXPECT_TRUE(t.size() == 3 && t[0] == u'1' && t[2] == u'1') << t.toStdString();
        }
        double a = 0;
        TAmountHelper::TryConvertAmount(t, a, false);
        TAmountHelper::TryConvertAmount(t, a, true);
        TDateHelper::IsTime(t);
        TDateHelper::LocateMonth(t);
        TDateHelper::IsDateRange(t);
    }
}

// ------------------------------------------- shortcut against full rules

struct Outcome {
    bool ok;
    TDate date;
    QString confirmed;
    // The defaulted comparison takes all three fields.
    bool operator==(const Outcome&) const = default;
};

Outcome ReadBothStateful(const QString& text, const QString& preferred, bool fast)
{
    // Both the fast-path switch and the preferred order are set before each read, so the full and
    // fast runs start from the same confirmed order. The date starts at -1, so a refusal must also
    // reset it in both.
    TDateHelper::UseFastPathsForTests(fast);
    TDateHelper::SetPreferredDateFormat(preferred);
    TDate d = -1;
    const bool ok = TDateHelper::ConvertDate(text, d, 0);
    return {ok, d, TDateHelper::ConfirmedDateFormat()};
}

void ExpectSameBothWays(const QString& text)
{
    // Each text is read under all three preferred orders, since the order chosen changes both the
    // date and what gets confirmed.
    for (const char* preferred : {"m/d/y", "d/m/y", "y/m/d"}) {
        const Outcome full = ReadBothStateful(text, preferred, false);
        const Outcome fast = ReadBothStateful(text, preferred, true);
        EXPECT_EQ(full.ok, fast.ok) << text.toStdString() << " " << preferred;
        EXPECT_EQ(full.date, fast.date) << text.toStdString() << " " << preferred;
        EXPECT_EQ(full.confirmed, fast.confirmed) << text.toStdString() << " " << preferred;
    }
}

TEST_F(DateReaderTest, ShortcutGivesWhatTheFullRulesGive)
{
    std::vector<QString> texts;
    for (const DateCase& c : kForms) texts.push_back(QString::fromUtf8(c.text));
    for (const DateCase& c : kNotDates) texts.push_back(QString::fromUtf8(c.text));

    // Generated texts of the common shapes and their near misses.
    std::mt19937 rng(20260615);
    // Draws 0 to n-1 by remainder.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto digits = [&](int n) {
        // Two-digit values at the edges of days, months and the two-digit year window; half of the
        // two-digit draws come from here.
        static const int edges[] = {0, 1, 9, 10, 12, 13, 28, 29, 30, 31, 32, 55, 56, 69, 70, 99};
        QString s;
        if (n == 2 && pick(2) == 0) return QString::number(edges[pick(16)]).rightJustified(2, u'0');
        for (int i = 0; i < n; ++i) s += QChar(u'0' + pick(10));
        return s;
    };
    auto year4 = [&] {
        // Years around the four-digit limits, the window and the clock's year; half of the
        // four-digit draws come from here.
        static const int years[] = {0, 1, 100, 1900, 1901, 1902, 1951, 1999, 2000, 2001,
                                    2020, 2024, 2026, 2100, 2125, 2126, 9998, 9999};
        return pick(2) ? QString::number(years[pick(18)]).rightJustified(4, u'0') : digits(4);
    };
    static const char* const months[] = {"Jan", "FEB", "mar", "Apr", "May", "jun", "Jul",
                                         "Aug", "SEP", "Oct", "Nov", "Dec", "January",
                                         "FEBRUARY", "March", "april", "June", "July", "August",
                                         "September", "OCTOBER", "November", "December", "Sept",
                                         "Maart", "Juni", "Mai"};
    const char seps[] = {'/', '-', '.', ' ', ','};
    for (int i = 0; i < 5000; ++i) {
        // Space and comma separators are drawn only on every seventh text. About one text in
        // twenty draws a second separator, which may differ from the first.
        const QChar sep = QChar(seps[pick(i % 7 == 0 ? 5 : 3)]);
        const QChar sep2 = pick(20) == 0 ? QChar(seps[pick(5)]) : sep;
        QString t;
        // Shapes are day-month-year digits, year first, month word first, day then month word, and
        // free digit groups of 1 to 4, 1 to 3 and 1 to 5 digits.
        switch (pick(5)) {
        case 0:
            t = digits(1 + pick(2)) + sep + digits(1 + pick(2)) + sep2 + (pick(2) ? digits(2) : year4());
            break;
        case 1:
            t = year4() + sep + digits(1 + pick(2)) + sep2 + digits(1 + pick(2));
            break;
        case 2:
            t = QString::fromLatin1(months[pick(27)]) + u' ' + digits(1 + pick(2)) +
                (pick(8) ? QStringLiteral(", ") : QStringLiteral(" ")) + year4();
            break;
        case 3: {
            const QChar ms = pick(2) ? QChar(u' ') : sep;
            t = digits(1 + pick(2)) + ms + QString::fromLatin1(months[pick(27)]) +
                (pick(10) ? ms : QChar(seps[pick(5)])) + (pick(2) ? digits(2) : year4());
            break;
        }
        default:
            t = digits(1 + pick(4)) + sep + digits(1 + pick(3)) + sep2 + digits(1 + pick(5));
            break;
        }
        // with a time after it, or something like one
        static const char* const times[] = {" 10:30:00", " 12:00:00 AM", "T10:30:00Z", " 9:05 PM",
                                            " 10:30", "t23:59:59", " 1:2:3", "  10:30:00",
                                            " - 10:30:00", " 10:30:00 BALANCE", " 123:45:67"};
        // About a third of the texts get a time or a near miss after them.
        if (pick(3) == 0) t += QString::fromLatin1(times[pick(11)]);
        texts.push_back(t);
    }
    // The whole set is compared with dots off and then on, since that switch changes which dotted
    // texts read.
    for (int dots = 0; dots < 2; ++dots) {
        TDateHelper::ConsiderDotAsSeparator(dots == 1);
        for (const QString& t : texts) ExpectSameBothWays(t);
    }
    // An unusual system date separator.
    rtl::Settings().DateSeparator = u'1';
    TDateHelper::ConsiderDotAsSeparator(true);
    for (const char* t : {"01/15/2021", "2021-01-15", "Jan 15, 2021", "15 Jan 2021"})
        ExpectSameBothWays(t);
}

}  // namespace
