#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/rtl.h"
#include "support/ModelTestState.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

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
    double value;       // when ok
    bool told = false;  // when ok: the reading left out more than decoration
};

void CheckTable(const AmountCase* cases, size_t n, bool keepalphas)
{
    for (size_t i = 0; i < n; ++i) {
        const AmountCase& c = cases[i];
        double d = 12345;  // must be overwritten (0 on failure)
        TAmountReading how;
        const bool ok = TAmountHelper::TryConvertAmount(QString::fromUtf8(c.text), d, keepalphas, &how);
        EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.value) << "'" << c.text << "'";
            EXPECT_EQ(how.LeftOut, c.told) << "'" << c.text << "'";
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
        // The thousands separators of every locale: the narrow no-break,
        // thin and figure spaces, and the quotation mark and apostrophe of
        // Swiss amounts.
        {"1\u202F234,56", true, 1234.56}, {"1\u2009234,56", true, 1234.56},
        {"1\u2007234,56", true, 1234.56}, {"1\u2019234.50", true, 1234.5},
        {"1\u02BC234.50", true, 1234.5},  {"-1\u202F234\u202F567,89", true, -1234567.89},
        {"12\u2019345", true, 12345},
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
        {"-0.00", true, 0},
        // A dash right after the last separator ends a whole amount, with
        // the amount's own sign; a dash after digits is a minus.
        {"12.\u2013", true, 12},          {"-12.\u2013", true, -12},
        {"12,\u2013", true, 12},          {"12.-", true, 12},
        {"5,-", true, 5},                {"1.234,\u2013", true, 1234},
        {"1.234,-", true, 1234},         {"1'234.\u2013", true, 1234},
        {"CHF 5.\u2013", true, 5},        {"\u20AC 100,\u2013", true, 100},
        {"EUR 7,\u2014", true, 7},        {"100,- \u20AC", true, 100},
        {"100,\u2013 \u20AC", true, 100}, {"(12.\u2013)", true, -12},
        {"12.\u2013 DR", true, -12},      {"12.00-", true, -12},
        {"12-", true, -12},              {"12.-5", false, 0},
        // The value is kept, but two signs, or signs the reader does not
        // know, are told.
        {"--5", true, 5, true},          {"--3.00", true, 3, true},
        {"(\u20133.00)", true, 3, true},  {"3.00--", true, 3, true},
        {"\u27963.00", true, 3, true},    {"\u02D73.00", true, 3, true},
        {"\u207B3.00", true, 3, true},    {"\u208B3.00", true, 3, true},
        {"+-3.00", true, -3, true},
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
        {u"$\uFF0D", true},   {u"$ - $", false},      {u"", false},              {u"$", false},
        {u"--", false},       {u"- -", false},       {u"-\u2212", false},       {u"-0", false},
        {u"0", false},        {u"(-)", false},       {u"-.", false},            {u"n/a", false},
        {u"\u2013", true},    {u"\u2014", true},     {u"\u2013-", false},       {u"-x", false},
        // Accounting formats of other currencies, as a CSV export writes them.
        {u"-   kr", true},     {u"kr. -", true},      {u"CHF -", true},          {u"-   z\u0142", true},
        {u"- z\u0142", true},  {u"R$ -", true},       {u"US$ -", true},          {u"EUR -", true},
        {u"- eur", true},      {u"K\u010D -", true},  {u"S/. -", true},          {u"GH\u20B5 -", true},
        {u"R -", true},        {u"US -", false},      {u"X$ -", false},          {u"- abc", false},
        {u"kr -x", false},     {u"CHF --", false},    {u"- krone", false},       {u". -", false},
        {u"ALL -", true},      {u"- F\u202FCFA", true}, {u"\u200F- \u20AA", true}, {u"K -", true},
        // At most one currency sign or code.
        {u"USD-EUR", false},   {u"CHF - EUR", false},     {u"Rs - Rs", false},
        {u"kr -kr", false},
    };
    QString codes = QStringLiteral("-");
    for (int i = 0; i < 20; ++i) codes += QStringLiteral(" ETH");
    EXPECT_FALSE(TAmountHelper::IsDashForZero(codes));
    EXPECT_FALSE(TAmountHelper::IsDashForZero(QString(200, u' ') + QStringLiteral("CHF -")));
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
        {"0 $2.00", true, 2, true},     {"100 $", true, 100},
        // After the number, with a decimal comma: the comma is read before
        // the sign is taken off.
        {"7,00 Ft", true, 7},           {"-7,25 \u20BD", true, -7.25},
        {"1234,50 z\u0142", true, 1234.5}, {"1 234,50 K\u010D", true, 1234.5},
        {"7,00 Db", true, 7},           {"1.234,50\u00A0L", true, 1234.5},
        {"7,00FC", true, 7},            {"1\u00A0235\u00A0F\u202FCFA", true, 1235},
        // In or outside parentheses and signs, with or without a space.
        {"(\u20B91,234.50)", true, -1234.5}, {"(\u20A95.00)", true, -5},
        {"(\u0E3F5.00)", true, -5},     {"-\u20B91,234.50", true, -1234.5},
        {"\u20B9(7.00)", true, -7},     {"-\u20AA1,234.50", true, -1234.5},
        {"-\u20A91,234", true, -1234},  {"-kr1,234.50", true, -1234.5},
        {"kr(7.00)", true, -7},         {"kr.1,234.50", true, 1234.5},
        {"1,234.50 lei", true, 1234.5}, {"(7.00) lei", true, -7},
        {"CHF 1\u2019234.50", true, 1234.5}, {"CHF-1\u2019234.50", true, -1234.5},
        {"Ksh-\u00A01,234.50", true, -1234.5}, {"R 100", true, 100},
        {"Bs.S-1.234,50", true, -1234.5}, {"\u062F.\u0625.\u200F1,234.50", true, 1234.5},
        {"\u200E-1,234.50\u00A0\u20AA", true, -1234.5}, {"12.50EUR", true, 12.5},
        // Abbreviations with their dot: the dot is the sign's.
        {"kr. 100", true, 100},         {"Fr. 100", true, 100},
        {"S/. 100", true, 100},         {"B/. 100", true, 100},
        {"Bs. 100", true, 100},         {"din. 100", true, 100},
        {"\u0440\u0443\u0431. 100", true, 100}, {"kr.100", true, 100},
        {"Gs. 5000", true, 5000},       {"Fr. 1,000", true, 1000},
        {"$.50", true, 0.5},            {"Rs.50", true, 50},
        // A letter after the number keeps the clean-up's meaning: a debit
        // mark, or left out and told.
        {"100 DB", true, -100},         {"7,00 D", true, -7},
        {"100 R", true, 100, true},     {"1,234.6K", true, 1234.6, true},
        {"12.50%", true, 12.5, true},
        // Stray characters are left out and told.
        {"x3", true, 3, true},          {"3.00x", true, 3, true},
        {"*3.00", true, 3, true},       {"12.50 EURO", true, 12.5, true},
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
    // Letters at the ends are dropped only when asked, and told.
    const AmountCase stray[] = {{"ABC 12", true, 12, true}, {"12 ABC", true, 12, true}};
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
    // Past the upper limit only: that is what PastLimit names.
    for (const char* text : {"-123456789012345.67", "1000000000000"}) {
        double d = 0;
        TAmountReading how;
        how.PastLimit = true;
        TAmountHelper::TryConvertAmount(QString::fromLatin1(text), d, false, &how);
        EXPECT_EQ(how.PastLimit, text[0] != '-') << text;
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
    EXPECT_EQ(TAmountHelper::AmountCleanup("USD 12.50"), "12.50");
    EXPECT_EQ(TAmountHelper::AmountCleanup("12.\u2013"), "12.00");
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

// What Qt's locale data writes for a few amounts reads back as those
// amounts (rounded as the locale's currency is), in silence, for every
// locale whose digits are 0-9, with the locale's decimal separator.
TEST_F(AmountHelperTest, EveryLocalesCurrencyTextsReadAsWritten)
{
    const double amounts[] = {1234.5, -1234.5, 7, -7.25, 1234567.89};
    QSet<QString> seen;
    for (const QLocale& l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (l.zeroDigit() != QStringLiteral("0")) continue;
        const QString seven = l.toCurrencyString(7.0);
        const QString sign = l.currencySymbol();
        // Gambia's "7,00 D": a D after the number is the clean-up's debit mark.
        if (sign == QStringLiteral("D") && seven.indexOf(sign) > seven.indexOf(u'7')) continue;
        // The currency's decimals: the digits after the point of "7".
        int decimals = 0;
        const qsizetype point = seven.indexOf(l.decimalPoint(), seven.indexOf(u'7'));
        if (point == seven.indexOf(u'7') + 1)
            while (point + 1 + decimals < seven.size() && seven[point + 1 + decimals].isDigit()) ++decimals;
        TAmountHelper::SetDecimalSeparator(l.decimalPoint());
        for (double v : amounts) {
            const QString text = l.toCurrencyString(v);
            if (seen.contains(text + l.decimalPoint())) continue;
            seen.insert(text + l.decimalPoint());
            double d = 0;
            TAmountReading how;
            const std::string what = l.name().toStdString() + " \"" + text.toStdString() + "\"";
            EXPECT_TRUE(TAmountHelper::TryConvertAmount(text, d, false, &how)) << what;
            EXPECT_DOUBLE_EQ(d, rtl::RoundTo(v, decimals)) << what;
            EXPECT_FALSE(how.LeftOut) << what;
        }
    }
    EXPECT_GT(seen.size(), 1000);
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
    const char16_t alphabet[] = u"0123456789.,-() '\u00A0";
    for (int i = 0; i < 20000; ++i) {
        QString t;
        const int n = 1 + int(rng() % 14);
        for (int j = 0; j < n; ++j) {
            // mostly digits, so that many texts are numbers
            const unsigned r = rng() % 36;
            t += QChar(r < 18 ? alphabet[r % 10] : alphabet[r % 18]);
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
