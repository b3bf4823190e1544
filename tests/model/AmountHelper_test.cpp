#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/rtl.h"
#include "support/ModelTestState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

class AmountHelperTest : public ::testing::Test {
protected:
    void SetUp() override { StartReaderTest(); }
    void TearDown() override { EndReaderTest(); }
};

struct AmountCase {
    const char* text;
    bool ok;
    double value;  // when ok
};

void CheckTable(const AmountCase* cases, size_t n, bool keepalphas)
{
    for (size_t i = 0; i < n; ++i) {
        const AmountCase& c = cases[i];
        double d = 12345;  // must be overwritten (0 on failure)
        const bool ok = TAmountHelper::TryConvertAmount(QString::fromUtf8(c.text), d, keepalphas);
        EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.value) << "'" << c.text << "'";
        } else {
            EXPECT_EQ(d, 0.0) << "'" << c.text << "'";
        }
    }
}

TEST_F(AmountHelperTest, Separators)
{
    const AmountCase cases[] = {
        {"1,234.56", true, 1234.56},     {"1.234,56", true, 1234.56},
        {"1 234,56", true, 1234.56},     {"1.234.567.89", true, 1234567.89},
        {"234.567.89", true, 234567.89}, {"1.234.567,89", true, 1234567.89},
        {"1,5", true, 1.5},              {"1,500", true, 1500},
        {"1,50", true, 1.5},             {"1,234,567", true, 1234567},
        {"1234", true, 1234},            {"0.5", true, 0.5},
        {".5", true, 0.5},               {"12.", true, 12},
        {"1'234.50", true, 1234.5},      {"1\u00A0234,50", true, 1234.5},
        {"12 345.67", true, 12345.67},
    };
    CheckTable(cases, std::size(cases), false);
}

TEST_F(AmountHelperTest, Signs)
{
    const AmountCase cases[] = {
        {"(1,234.56)", true, -1234.56}, {"(12.50)", true, -12.5},
        {"1234.56-", true, -1234.56},   {"-12.50", true, -12.5},
        {"+12.50", true, 12.5},         {"100 DR", true, -100},
        {"100DR", true, -100},          {"-100 DR", true, -100},
        {"100 CR", true, 100},          {"100CR", true, 100},
        {"100D", true, -100},           {"100 D", true, -100},
        {"-100D", true, -100},          {"-100 D", true, -100},
        {"100C", true, 100},            {"100 DB", true, -100},
        {"-100DB", true, -100},         {"100 OD", true, -100},
        {"-0.00", true, 0},             {"--5", true, 5},
    };
    CheckTable(cases, std::size(cases), false);
    double d = 1;
    ASSERT_TRUE(TAmountHelper::TryConvertAmount("-0.00", d, false));
    EXPECT_FALSE(std::signbit(d)) << "an amount of 0 has no sign";
}

// The minus sign of typesetting, the small and full-width hyphen-minus and
// the hyphens and dashes written in their place read as "-" in every form
// the reader knows, letters allowed or not, in either debit/credit marker
// mode.
TEST_F(AmountHelperTest, OtherMinusSignsReadAsTheHyphenMinus)
{
    const char* forms[] = {"-3.00", "3.00-", "(-3.00)", "-(3.00)", "-100 DR", "100 DR-", "-100 CR", "100CR-",
                           "$-1.50", "-$1.50", "-1 $2.00", "-1.234,56", "EUR -12.50", "--5", "-", "$-", "1-2", "-0.004",
                           "-1e5"};
    for (const uint8_t mode : {0, 1}) {
        TAmountHelper::SetDRCRTogether(mode);
        for (const char16_t sign : {u'\u2212', u'\uFE63', u'\uFF0D', u'\u2010', u'\u2011', u'\u2012', u'\u2013',
                                    u'\u2014', u'\u2015', u'\uFE58'}) {
            for (const char* form : forms) {
                const QString hyphen = QString::fromLatin1(form);
                const QString other = QString(hyphen).replace(u'-', QChar(sign));
                const std::string what = std::string(form) + " in mode " + std::to_string(mode);
                EXPECT_EQ(TAmountHelper::AmountCleanup(other), TAmountHelper::AmountCleanup(hyphen)) << what;
                for (bool keep : {false, true}) {
                    double a = 7, b = 7;
                    EXPECT_EQ(TAmountHelper::TryConvertAmount(other, a, keep),
                              TAmountHelper::TryConvertAmount(hyphen, b, keep))
                        << what << ", letters kept: " << keep;
                    EXPECT_EQ(a, b) << what << ", letters kept: " << keep;
                }
            }
        }
    }
    TAmountHelper::ResetForTests();
    EXPECT_EQ(TAmountHelper::ConvertAmount(QStringLiteral("\u22123.00")), -3);
    EXPECT_TRUE(TAmountHelper::isThisAmount(QStringLiteral("\uFF0D3.00")));
    EXPECT_EQ(TAmountHelper::ConvertAmount(QStringLiteral("\u20133.00")), -3);
    EXPECT_EQ(TAmountHelper::ConvertAmount(QStringLiteral("1,234.50\u2014")), -1234.5);
}

// A dash for zero, with currency signs, codes, the short signs of common
// locales and spaces around it; the amount readers still do not take it.
TEST_F(AmountHelperTest, DashForZero)
{
    const struct {
        const char16_t* text;
        bool dash;
    } cases[] = {
        {u"-", true},         {u"$-", true},         {u" $-   ", true},          {u"$ - ", true},
        {u"\u20AC -", true},  {u"- \u00A3", true},   {u"\u00A0-\u00A0", true}, {u"\u2212", true},
        {u"$\uFF0D", true},   {u"$ - $", true},      {u"", false},              {u"$", false},
        {u"--", false},       {u"- -", false},       {u"-\u2212", false},       {u"-0", false},
        {u"0", false},        {u"(-)", false},       {u"-.", false},            {u"n/a", false},
        {u"\u2013", true},    {u"\u2014", true},     {u"\u2013-", false},       {u"-x", false},
        // Accounting formats of other currencies, as a CSV export writes them.
        {u"-   kr", true},     {u"kr. -", true},      {u"CHF -", true},          {u"-   z\u0142", true},
        {u"- z\u0142", true},  {u"R$ -", true},       {u"US$ -", true},          {u"EUR -", true},
        {u"- eur", true},      {u"K\u010D -", true},  {u"S/. -", true},          {u"GH\u20B5 -", true},
        {u"R -", true},        {u"US -", false},      {u"X$ -", false},          {u"- abc", false},
        {u"kr -x", false},     {u"CHF --", false},    {u"- krone", false},       {u". -", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(TAmountHelper::IsDashForZero(text), c.dash) << text.toStdString();
        if (c.dash) {
            double d = 0;
            EXPECT_FALSE(TAmountHelper::TryConvertAmount(text, d, false)) << text.toStdString();
            EXPECT_FALSE(TAmountHelper::isThisAmount(text)) << text.toStdString();
        }
    }
}

TEST_F(AmountHelperTest, CurrencySignsAndCodes)
{
    const AmountCase cases[] = {
        {"$1,234.56", true, 1234.56},   {"USD 12.50", true, 12.5},
        {"12.50 EUR", true, 12.5},      {"\u20AC12,50", true, 12.5},
        {"\u00E2\u201A\u00AC12.50", true, 12.5},  // euro sign read as Windows-1252
        {"\u00A312.50", true, 12.5},    {"\\1,000", true, 1000},
        {"US$ 5", true, 5},             {"CHF 1'234.50", true, 1234.5},
        {"#1 $2.00", false, 0},         {"1 $2.00", false, 0},
        {"0 $2.00", true, 2},
    };
    CheckTable(cases, std::size(cases), false);
}

TEST_F(AmountHelperTest, NotAmounts)
{
    const AmountCase cases[] = {
        {"", false, 0},          {".", false, 0},       {"-", false, 0},
        {"ABC", false, 0},       {"1.5E+3", false, 0},  {"nan", false, 0},
        {"NaN", false, 0},       {"inf", false, 0},     {"-INF", false, 0},
        {"Infinity", false, 0},  {"0x1A", false, 0},    {"1.2.3", false, 0},
        {"D", false, 0},         {",", false, 0},       {"1e5", false, 0},
    };
    CheckTable(cases, std::size(cases), false);
    CheckTable(cases, std::size(cases), true);
    // Letters at the ends are dropped only when asked.
    const AmountCase stray[] = {{"ABC 12", true, 12}, {"12 ABC", true, 12}};
    CheckTable(stray, std::size(stray), false);
    EXPECT_FALSE(TAmountHelper::isThisAmount("ABC 12"));
    EXPECT_FALSE(TAmountHelper::isThisAmount(""));
    EXPECT_TRUE(TAmountHelper::isThisAmount("1,234.56"));
}

TEST_F(AmountHelperTest, Limits)
{
    const AmountCase cases[] = {
        {"999999999999.99", true, 999999999999.99},
        {"1000000000000", false, 0},
        {"-1000000000000", true, -1000000000000.0},
        // No lower limit: a negative value past it is read whole, in every
        // form (the row reader tells it).
        {"-123456789012345.67", true, -123456789012345.67},
        {"123456789012345.67 DR", true, -123456789012345.67},
        {"1,000,000,000,000.00-", true, -1000000000000.0},
    };
    CheckTable(cases, std::size(cases), false);
    // Past the upper limit only: that is what pastLimit names.
    for (const char* text : {"-123456789012345.67", "1000000000000"}) {
        double d = 0;
        bool pastLimit = true;
        TAmountHelper::TryConvertAmount(QString::fromLatin1(text), d, false, &pastLimit);
        EXPECT_EQ(pastLimit, text[0] != '-') << text;
    }

    // 121 characters or more: not an amount, the value is left alone.
    double d = 7;
    EXPECT_FALSE(TAmountHelper::TryConvertAmount(QString(121, u'1'), d, false));
    EXPECT_EQ(d, 7);
    EXPECT_EQ(TAmountHelper::ConvertAmount(QString(121, u'1')), 0);
    EXPECT_TRUE(TAmountHelper::TryConvertAmount(QString(12, u'1'), d, false));
    // A decimal point before the last two characters after both a "." and a ",".
    d = 7;
    EXPECT_FALSE(TAmountHelper::TryConvertAmount("1.2,34.56", d, true));
    EXPECT_EQ(d, 7);

    EXPECT_TRUE(TAmountHelper::isThisEAmount("1.23457E+15"));
    EXPECT_FALSE(TAmountHelper::isThisEAmount("1.5E+3"));
    EXPECT_FALSE(TAmountHelper::isThisEAmount("123456789012345"));
    rtl::Settings().DecimalSeparator = u',';
    EXPECT_TRUE(TAmountHelper::isThisEAmount("1,23457E+15"));
}

TEST_F(AmountHelperTest, ProcessSeparatorsComeBack)
{
    rtl::Settings().DecimalSeparator = u',';
    rtl::Settings().ThousandSeparator = u'.';
    EXPECT_EQ(TAmountHelper::ConvertAmount("(1,234.56)"), -1234.56);
    EXPECT_EQ(rtl::Settings().DecimalSeparator, u',');
    EXPECT_EQ(rtl::Settings().ThousandSeparator, u'.');
}

TEST_F(AmountHelperTest, MarkerModeOneMakesCreditNegative)
{
    EXPECT_EQ(TAmountHelper::ConvertAmount("100 CR"), 100);
    TAmountHelper::SetDRCRTogether(1);
    EXPECT_EQ(TAmountHelper::ConvertAmount("100 CR"), -100);
    EXPECT_EQ(TAmountHelper::ConvertAmount("100KT"), -100);
    TAmountHelper::ResetForTests();
    EXPECT_EQ(TAmountHelper::ConvertAmount("100KT"), 100);
}

TEST_F(AmountHelperTest, Cleanup)
{
    EXPECT_EQ(TAmountHelper::AmountCleanup(" (1,234.56) "), "-1,234.56");
    EXPECT_EQ(TAmountHelper::AmountCleanup("1 234,56"), "1234.56");
    EXPECT_EQ(TAmountHelper::AmountCleanup("100 dr"), "100-");
    EXPECT_EQ(TAmountHelper::AmountCleanup("USD 12.50"), " 12.50");
}

TEST_F(AmountHelperTest, FormatsAndCurrencies)
{
    EXPECT_EQ(TAmountHelper::PrepareAmountFormat(2, true), ",0.00;-,0.00");
    EXPECT_EQ(TAmountHelper::PrepareAmountFormat(3, false), "0.000;-0.000");
    EXPECT_EQ(TAmountHelper::PrepareAmountFormat(20, false),
              "0.0000000000000;-0.0000000000000");
    EXPECT_EQ(TAmountHelper::NormalizeAmountFormat("0.00"), "0.00;-0.00");
    EXPECT_EQ(TAmountHelper::NormalizeAmountFormat("0.00;(0.00)"), "0.00;(0.00)");

    const QStringList& c = TAmountHelper::Currencies();
    ASSERT_EQ(c.size(), 176);
    EXPECT_EQ(c.first(), "USD");
    EXPECT_EQ(c[7], "AED");
    EXPECT_EQ(c.last(), "ETH");
    EXPECT_EQ(c.count("USD"), 2);
    QStringList list = {"old"};
    TAmountHelper::FillCurrencies(list);
    EXPECT_EQ(list, c);
}

// The shortcut for plain numbers must give exactly what the full rules give.
TEST_F(AmountHelperTest, ShortcutGivesWhatTheFullRulesGive)
{
    std::vector<QString> texts = {"1,234.56", "(12.50)", "1.234,56", "1,5", "1,500", "1,50",
                                  "(1,234.56)", "-12.50", "(-5)", "()", "(1)", "(,)", "1.234.567.89",
                                  "234.567.89", "999999999999.99", "1000000000000", "(.5)", "-",
                                  "(" + QString(118, u'1') + ")", "(" + QString(119, u'1') + ")",
                                  QString(120, u'1'), "-" + QString(119, u'1')};
    std::mt19937 rng(20260615);
    const char alphabet[] = "0123456789.,-()";
    for (int i = 0; i < 20000; ++i) {
        QString t;
        const int n = 1 + int(rng() % 14);
        for (int j = 0; j < n; ++j) {
            // mostly digits, so that many texts are numbers
            const unsigned r = rng() % 30;
            t += QChar(r < 15 ? alphabet[r % 10] : alphabet[r % 15]);
        }
        texts.push_back(t);
    }
    for (const QString& t : texts) {
        for (bool keep : {false, true}) {
            double full = -7, fast = -7;
            TAmountHelper::UseFastPathsForTests(false);
            const bool okFull = TAmountHelper::TryConvertAmount(t, full, keep);
            const QString cleanFull = TAmountHelper::AmountCleanup(t);
            TAmountHelper::UseFastPathsForTests(true);
            const bool okFast = TAmountHelper::TryConvertAmount(t, fast, keep);
            EXPECT_EQ(okFull, okFast) << t.toStdString();
            EXPECT_EQ(full, fast) << t.toStdString();
            EXPECT_EQ(cleanFull, TAmountHelper::AmountCleanup(t)) << t.toStdString();
        }
    }
}

}  // namespace
