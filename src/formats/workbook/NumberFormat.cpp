// Rendering of spreadsheet number formats.
#include "formats/workbook/NumberFormat.h"

#include "model/rtl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace workbook {

namespace {

enum class Tk {
    Literal,
    Digit0,
    DigitHash,
    DigitQ,
    Point,
    Comma,
    Percent,
    Exp,
    Slash,
    At,
    General,
    Year2,
    Year4,
    Month,
    Month2,
    MonthShort,
    MonthLong,
    MonthLetter,
    Day,
    Day2,
    DayShort,
    DayLong,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    SubSec,
    AmPm,
    ElapsedH,
    ElapsedM,
    ElapsedS,
};

struct Token {
    Token(Tk k, QString t = QString(), int count = 0) : kind(k), text(std::move(t)), n(count) {}
    Tk kind;
    QString text;  // literal text; for AmPm the two markers "AM|PM"
    int n = 0;     // Exp: 1 when "+"; SubSec: digits; elapsed: width
    bool grouping = false;  // Comma: a thousands separator
    bool scaling = false;   // Comma: divides by 1000
};

bool IsDigitToken(Tk k) { return k == Tk::Digit0 || k == Tk::DigitHash || k == Tk::DigitQ; }

bool IsDateToken(Tk k)
{
    return k >= Tk::Year2 && k <= Tk::ElapsedS;
}

const char* const kEnglishShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEnglishLongMonths[12] = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
const char* const kEnglishShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kEnglishLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

QString MonthName(int month, bool longName)
{
    const rtl::FormatSettings& fs = rtl::Settings();
    const QStringList& names = longName ? fs.LongMonthNames : fs.ShortMonthNames;
    if (names.size() == 12)
        return names[month - 1];
    return QString::fromLatin1(longName ? kEnglishLongMonths[month - 1] : kEnglishShortMonths[month - 1]);
}

QString DayName(int dow, bool longName)  // 0 = Sunday
{
    const rtl::FormatSettings& fs = rtl::Settings();
    const QStringList& names = longName ? fs.LongDayNames : fs.ShortDayNames;
    if (names.size() == 7)
        return names[dow];
    return QString::fromLatin1(longName ? kEnglishLongDays[dow] : kEnglishShortDays[dow]);
}

void AppendPadded(QString& out, int64_t v, int width)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    int len = int(r.ptr - buf);
    for (int i = len; i < width; ++i)
        out += u'0';
    out += QLatin1StringView(buf, len);
}

// Decimal digits of x >= 0 multiplied by 10^-shift, rounded half away from
// zero to `decimals` places after the value has been taken to 15
// significant digits (the precision the spreadsheet shows).
struct Digits {
    char intDigits[400];  // the integer part without leading zeros (none for 0)
    int intLen = 0;
    char frac[64];        // exactly `decimals` digits
    int fracLen = 0;
};

constexpr int kMaxDecimals = 60;

void DecimalDigits(double x, int shift, int decimals, Digits& out)
{
    decimals = std::min(std::max(decimals, 0), kMaxDecimals);
    out.intLen = 0;
    out.fracLen = decimals;
    std::memset(out.frac, '0', size_t(decimals));
    if (!(x > 0) || !std::isfinite(x))
        return;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    // buf: d.dddddddddddddde[+-]xx
    char digits[420];
    int n = 0;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[n++] = *p;
    int exp10 = 0;
    if (p < r.ptr)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exp10);
    exp10 -= shift;
    // digits[0] has weight 10^exp10; keep those with weight >= 10^-decimals.
    int keep = exp10 + 1 + decimals;
    if (keep < 0 || keep > 400)
        return;
    if (keep < n) {
        bool up = digits[keep] >= '5';
        n = keep;
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                digits[i]++;
            } else {
                std::memmove(digits + 1, digits, size_t(n));
                digits[0] = '1';
                ++n;
                ++exp10;
            }
        }
    } else {
        while (n < keep)
            digits[n++] = '0';
    }
    int intCount = exp10 + 1;  // digits before the point (may be <= 0)
    if (intCount > 0) {
        int skip = 0;
        while (skip < intCount && digits[skip] == '0')
            ++skip;
        out.intLen = intCount - skip;
        std::memcpy(out.intDigits, digits + skip, size_t(out.intLen));
        for (int i = intCount; i < n && i - intCount < decimals; ++i)
            out.frac[i - intCount] = digits[i];
    } else {
        int lead = -intCount;
        for (int i = 0; i < n && lead + i < decimals; ++i)
            out.frac[lead + i] = digits[i];
    }
}

int Exponent10(double x)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', size_t(r.ptr - buf)));
    int exp10 = 0;
    if (e)
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exp10);
    return exp10;
}

// ------------------------------------------------------------- General

std::string TrimFraction(std::string s)
{
    size_t dot = s.find('.');
    if (dot == std::string::npos)
        return s;
    size_t end = s.size();
    while (end > dot + 1 && s[end - 1] == '0')
        --end;
    if (end == dot + 1)
        --end;
    s.resize(end);
    return s;
}

std::string Fixed(double v, int decimals)
{
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return std::string();
    return std::string(buf, r.ptr);
}

std::string Scientific(double v, int decimals)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    std::string mant = TrimFraction(s.substr(0, e));
    int exp10 = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
    std::string out = mant + (exp10 < 0 ? "E-" : "E+");
    int a = exp10 < 0 ? -exp10 : exp10;
    if (a < 10)
        out += '0';
    out += std::to_string(a);
    return out;
}

std::string GeneralText(double v)
{
    if (v == 0 || !std::isfinite(v))
        return "0";
    const size_t width = v < 0 ? 12 : 11;
    int e = int(std::floor(std::log10(std::fabs(v))));
    std::string o;
    if (e >= -4 && e <= -1) {
        o = TrimFraction(Fixed(v, 9));
    } else if (std::abs(e) <= 9) {
        o = TrimFraction(Fixed(v, 12));
        if (o.size() > width) {
            o = TrimFraction(Fixed(v, 9 - e));  // ten significant digits
            if (o.size() > width)
                o = Scientific(v, 5);
        }
    } else if (e == 10) {
        o = TrimFraction(Fixed(v, 10).substr(0, width + 1));
        if (!o.empty() && o.back() == '.')
            o.pop_back();
    } else {
        o = Scientific(v, 5);
    }
    return o;
}

}  // namespace

void AppendGeneral(double v, QString& out)
{
    std::string s = GeneralText(v);
    const QChar dec = rtl::Settings().DecimalSeparator;
    for (char c : s)
        out += c == '.' ? dec : QChar(QLatin1Char(c));
}

bool AppendGeneralText(const char* b, const char* e, QString& out)
{
    // A canonical decimal of at most 11 characters besides the sign reads
    // the same in General: -?(0|[1-9][0-9]*)(.[0-9]*[1-9])?
    const char* p = b;
    if (p < e && *p == '-')
        ++p;
    const char* digits = p;
    if (e - digits > 11 || p == e)
        return false;
    if (*p == '0') {
        ++p;
    } else {
        while (p < e && *p >= '0' && *p <= '9')
            ++p;
        if (p == digits)
            return false;
    }
    if (p < e) {
        if (*p != '.' || e - p < 2 || e[-1] == '0')
            return false;
        for (const char* q = p + 1; q < e; ++q)
            if (*q < '0' || *q > '9')
                return false;
    }
    if (e - b == 2 && b[0] == '-' && b[1] == '0')
        return false;  // "-0"
    char16_t buf[16];
    int n = 0;
    const char16_t dec = rtl::Settings().DecimalSeparator.unicode();
    for (const char* q = b; q < e; ++q)
        buf[n++] = *q == '.' ? dec : char16_t(*q);
    out.append(reinterpret_cast<const QChar*>(buf), n);
    return true;
}

QString FormatGeneral(double v)
{
    QString s;
    AppendGeneral(v, s);
    return s;
}

// ------------------------------------------------------------ built-ins

QString BuiltinFormatCode(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("\"$\"#,##0_);\\(\"$\"#,##0\\)");
    case 6: return QStringLiteral("\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)");
    case 7: return QStringLiteral("\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)");
    case 8: return QStringLiteral("\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/??");
    case 14: {
        // The system's short date, written with the date codes of a format.
        QString f = rtl::Settings().ShortDateFormat;
        QString sep = rtl::Settings().DateSeparator;
        QString code;
        for (QChar c : f) {
            if (c == u'/')
                code += u'\\' + sep;
            else
                code += c.toLower();
        }
        return code.isEmpty() ? QStringLiteral("m/d/yyyy") : code;
    }
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return BuiltinFormatCode(14) + QStringLiteral(" h:mm");
    case 37: return QStringLiteral("#,##0_);\\(#,##0\\)");
    case 38: return QStringLiteral("#,##0_);[Red]\\(#,##0\\)");
    case 39: return QStringLiteral("#,##0.00_);\\(#,##0.00\\)");
    case 40: return QStringLiteral("#,##0.00_);[Red]\\(#,##0.00\\)");
    case 41: return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
    case 42: return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
    case 43: return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
    case 44: return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

// ------------------------------------------------------------- sections

struct NumberFormat::Section {
    std::vector<Token> tokens;
    bool hasCondition = false;
    int condOp = 0;  // 1 <, 2 <=, 3 >, 4 >=, 5 =, 6 <>
    double condValue = 0;
    bool isDate = false;
    bool hasDigits = false;
    bool hasAt = false;
    bool hasGeneral = false;
    bool hasAmPm = false;
    int subSecDigits = 0;
    int percent = 0;
    int scale = 0;
    bool grouping = false;
    int expIndex = -1;
    int slashIndex = -1;

    bool Matches(double v) const
    {
        switch (condOp) {
        case 1: return v < condValue;
        case 2: return v <= condValue;
        case 3: return v > condValue;
        case 4: return v >= condValue;
        case 5: return v == condValue;
        case 6: return v != condValue;
        default: return true;
        }
    }

    void Parse(const QString& code);
    void Analyse();
    void RenderNumber(double x, QString& out) const;
    void RenderPlain(double x, int first, int last, QString& out) const;
    void RenderScientific(double x, QString& out) const;
    void RenderFraction(double x, QString& out) const;
    void RenderDate(double v, bool date1904, QString& out) const;
    void RenderText(const QString& s, QString& out) const;
};

namespace {

int RunLength(const QString& s, int i, QChar lower)
{
    int n = 0;
    while (i + n < s.size() && s[i + n].toLower() == lower)
        ++n;
    return n;
}

void AddLiteral(std::vector<Token>& tokens, const QString& text)
{
    if (!tokens.empty() && tokens.back().kind == Tk::Literal)
        tokens.back().text += text;
    else
        tokens.push_back(Token{Tk::Literal, text});
}

}  // namespace

void NumberFormat::Section::Parse(const QString& s)
{
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        QChar c = s[i];
        char16_t u = c.unicode();
        char16_t l = c.toLower().unicode();
        if (u == u'"') {
            int j = i + 1;
            while (j < n && s[j] != u'"')
                ++j;
            AddLiteral(tokens, s.mid(i + 1, j - i - 1));
            i = j + 1;
        } else if (u == u'\\') {
            if (i + 1 < n)
                AddLiteral(tokens, s.mid(i + 1, 1));
            i += 2;
        } else if (u == u'_') {
            AddLiteral(tokens, QStringLiteral(" "));
            i += 2;
        } else if (u == u'*') {
            i += 2;  // fill character: nothing in text
        } else if (u == u'[') {
            int j = i + 1;
            while (j < n && s[j] != u']')
                ++j;
            QString in = s.mid(i + 1, j - i - 1);
            i = j + 1;
            if (in.isEmpty())
                continue;
            QChar f = in[0];
            if (f == u'<' || f == u'>' || f == u'=') {
                int k = 1;
                if (f == u'<' && in.size() > 1 && in[1] == u'=') { condOp = 2; k = 2; }
                else if (f == u'<' && in.size() > 1 && in[1] == u'>') { condOp = 6; k = 2; }
                else if (f == u'>' && in.size() > 1 && in[1] == u'=') { condOp = 4; k = 2; }
                else if (f == u'<') condOp = 1;
                else if (f == u'>') condOp = 3;
                else condOp = 5;
                bool ok = false;
                double cv = in.mid(k).trimmed().toDouble(&ok);
                if (ok) {
                    hasCondition = true;
                    condValue = cv;
                } else {
                    condOp = 0;
                }
            } else if (f == u'$') {
                int dash = int(in.indexOf(u'-'));
                QString cur = dash < 0 ? in.mid(1) : in.mid(1, dash - 1);
                if (!cur.isEmpty())
                    AddLiteral(tokens, cur);
            } else {
                QChar e = in[0].toLower();
                bool elapsed = (e == u'h' || e == u'm' || e == u's')
                               && RunLength(in, 0, e) == int(in.size());
                if (elapsed)
                    tokens.push_back(Token{e == u'h' ? Tk::ElapsedH : e == u'm' ? Tk::ElapsedM : Tk::ElapsedS,
                                           QString(), int(in.size())});
                // colours and locale ids show nothing
            }
        } else if (u == u'0') {
            tokens.push_back(Token{Tk::Digit0});
            ++i;
        } else if (u == u'#') {
            tokens.push_back(Token{Tk::DigitHash});
            ++i;
        } else if (u == u'?') {
            tokens.push_back(Token{Tk::DigitQ});
            ++i;
        } else if (u == u'.') {
            tokens.push_back(Token{Tk::Point});
            ++i;
        } else if (u == u',') {
            tokens.push_back(Token{Tk::Comma});
            ++i;
        } else if (u == u'%') {
            tokens.push_back(Token{Tk::Percent});
            ++i;
        } else if (l == u'e' && i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            tokens.push_back(Token{Tk::Exp, QString(), s[i + 1] == u'+' ? 1 : 0});
            i += 2;
        } else if (u == u'/') {
            tokens.push_back(Token{Tk::Slash});
            ++i;
        } else if (u == u'@') {
            tokens.push_back(Token{Tk::At});
            ++i;
        } else if (l == u'g' && s.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            tokens.push_back(Token{Tk::General});
            i += 7;
        } else if (l == u'a' && s.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            tokens.push_back(Token{Tk::AmPm, s.mid(i, 2) + u'|' + s.mid(i + 3, 2)});
            i += 5;
        } else if (l == u'a' && s.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            tokens.push_back(Token{Tk::AmPm, s.mid(i, 1) + u'|' + s.mid(i + 2, 1)});
            i += 3;
        } else if (l == u'y' || l == u'e') {
            int r = RunLength(s, i, QChar(l));
            tokens.push_back(Token{(l == u'e' || r > 2) ? Tk::Year4 : Tk::Year2});
            i += r;
        } else if (l == u'm') {
            int r = RunLength(s, i, QChar(l));
            Tk k = r == 1 ? Tk::Month : r == 2 ? Tk::Month2 : r == 3 ? Tk::MonthShort : r == 4 ? Tk::MonthLong : Tk::MonthLetter;
            tokens.push_back(Token{k});
            i += r;
        } else if (l == u'd') {
            int r = RunLength(s, i, QChar(l));
            Tk k = r == 1 ? Tk::Day : r == 2 ? Tk::Day2 : r == 3 ? Tk::DayShort : Tk::DayLong;
            tokens.push_back(Token{k});
            i += r;
        } else if (l == u'h') {
            int r = RunLength(s, i, QChar(l));
            tokens.push_back(Token{r == 1 ? Tk::Hour : Tk::Hour2});
            i += r;
        } else if (l == u's') {
            int r = RunLength(s, i, QChar(l));
            tokens.push_back(Token{r == 1 ? Tk::Second : Tk::Second2});
            i += r;
        } else {
            AddLiteral(tokens, QString(c));
            ++i;
        }
    }
    Analyse();
}

void NumberFormat::Section::Analyse()
{
    for (const Token& t : tokens) {
        if (IsDateToken(t.kind))
            isDate = true;
        if (IsDigitToken(t.kind))
            hasDigits = true;
        if (t.kind == Tk::At)
            hasAt = true;
        if (t.kind == Tk::General)
            hasGeneral = true;
        if (t.kind == Tk::AmPm)
            hasAmPm = true;
    }
    const int n = int(tokens.size());
    if (isDate) {
        // "m" after an hour or before a second is minutes.
        for (int i = 0; i < n; ++i) {
            Tk k = tokens[size_t(i)].kind;
            if (k != Tk::Month && k != Tk::Month2)
                continue;
            bool minute = false;
            for (int j = i - 1; j >= 0; --j) {
                Tk p = tokens[size_t(j)].kind;
                if (IsDateToken(p)) {
                    minute = p == Tk::Hour || p == Tk::Hour2 || p == Tk::ElapsedH;
                    break;
                }
            }
            for (int j = i + 1; !minute && j < n; ++j) {
                Tk p = tokens[size_t(j)].kind;
                if (IsDateToken(p)) {
                    minute = p == Tk::Second || p == Tk::Second2 || p == Tk::ElapsedS;
                    break;
                }
            }
            if (minute)
                tokens[size_t(i)].kind = k == Tk::Month ? Tk::Minute : Tk::Minute2;
        }
        // "." followed by zeros after seconds: fractions of a second.
        std::vector<Token> out;
        for (int i = 0; i < n; ++i) {
            Token t = tokens[size_t(i)];
            if (t.kind == Tk::Point && i + 1 < n && tokens[size_t(i + 1)].kind == Tk::Digit0) {
                int d = 0;
                while (i + 1 < n && tokens[size_t(i + 1)].kind == Tk::Digit0) {
                    ++d;
                    ++i;
                }
                d = std::min(d, 3);
                subSecDigits = std::max(subSecDigits, d);
                out.push_back(Token{Tk::SubSec, QString(), d});
                continue;
            }
            if (t.kind == Tk::Point)
                t = Token{Tk::Literal, QStringLiteral(".")};
            else if (t.kind == Tk::Slash)
                t = Token{Tk::Literal, QStringLiteral("/")};
            else if (t.kind == Tk::Comma)
                t = Token{Tk::Literal, QStringLiteral(",")};
            else if (t.kind == Tk::Percent)
                t = Token{Tk::Literal, QStringLiteral("%")};
            else if (IsDigitToken(t.kind))
                t = Token{Tk::Literal, t.kind == Tk::Digit0 ? QStringLiteral("0") : QString()};
            out.push_back(t);
        }
        tokens = std::move(out);
        return;
    }
    // Numbers: classify commas, find the exponent and the fraction slash.
    int pointIndex = -1;
    for (int i = 0; i < n; ++i) {
        Tk k = tokens[size_t(i)].kind;
        if (k == Tk::Point && pointIndex < 0 && expIndex < 0)
            pointIndex = i;
        if (k == Tk::Exp && expIndex < 0)
            expIndex = i;
        if (k == Tk::Percent)
            ++percent;
    }
    for (int i = 0; i < n; ++i) {
        Token& t = tokens[size_t(i)];
        if (t.kind != Tk::Comma)
            continue;
        bool digitBefore = false, digitAfterInt = false;
        for (int j = i - 1; j >= 0; --j)
            if (IsDigitToken(tokens[size_t(j)].kind)) {
                digitBefore = true;
                break;
            }
        int intEnd = pointIndex >= 0 ? pointIndex : expIndex >= 0 ? expIndex : n;
        for (int j = i + 1; j < intEnd && j < n; ++j) {
            Tk k = tokens[size_t(j)].kind;
            if (IsDigitToken(k)) {
                digitAfterInt = true;
                break;
            }
            if (k != Tk::Comma)
                break;
        }
        if (digitBefore && digitAfterInt && i < intEnd) {
            t.grouping = true;
            grouping = true;
        } else if (digitBefore) {
            t.scaling = true;
            ++scale;
        }
    }
    if (expIndex < 0 && hasDigits) {
        for (int i = 0; i < n; ++i)
            if (tokens[size_t(i)].kind == Tk::Slash) {
                bool before = i > 0 && IsDigitToken(tokens[size_t(i - 1)].kind);
                bool after = i + 1 < n && (IsDigitToken(tokens[size_t(i + 1)].kind)
                                           || (tokens[size_t(i + 1)].kind == Tk::Literal
                                               && !tokens[size_t(i + 1)].text.isEmpty()
                                               && tokens[size_t(i + 1)].text[0].isDigit()));
                if (before && after) {
                    slashIndex = i;
                    break;
                }
            }
    }
}

void NumberFormat::Section::RenderText(const QString& s, QString& out) const
{
    for (const Token& t : tokens) {
        if (t.kind == Tk::At)
            out += s;
        else if (t.kind == Tk::Literal)
            out += t.text;
    }
}

// Digits of tokens [first, last) (integer and fraction placeholders with the
// literals among them) for x >= 0.
void NumberFormat::Section::RenderPlain(double x, int first, int last, QString& out) const
{
    int point = -1;
    int intPlaces = 0, fracPlaces = 0, zeroPad = 0;
    for (int i = first; i < last; ++i) {
        Tk k = tokens[size_t(i)].kind;
        if (k == Tk::Point && point < 0)
            point = i;
        else if (IsDigitToken(k))
            (point < 0 ? intPlaces : fracPlaces)++;
    }
    Digits dg;
    DecimalDigits(x, 0, fracPlaces, dg);
    const char16_t dec = rtl::Settings().DecimalSeparator.unicode();
    const char16_t thou = rtl::Settings().ThousandSeparator.unicode();

    // Integer placeholders take the digits from the right; the leftmost one
    // also takes every digit left over. `total` digits are written.
    const int intEnd = point >= 0 ? point : last;
    {
        int j = intPlaces;
        for (int i = first; i < intEnd; ++i) {
            Tk k = tokens[size_t(i)].kind;
            if (!IsDigitToken(k))
                continue;
            --j;  // position from the right
            if (j >= dg.intLen && k == Tk::Digit0)
                ++zeroPad;
        }
    }
    const int total = dg.intLen + zeroPad;
    int remaining = total;
    char16_t buf[1024];
    int len = 0;
    auto flush = [&] {
        out.append(reinterpret_cast<const QChar*>(buf), len);
        len = 0;
    };
    auto put = [&](char16_t c) {
        if (len == int(sizeof buf / sizeof buf[0]))
            flush();
        buf[len++] = c;
    };
    auto putDigit = [&](char16_t d) {
        if (grouping && remaining < total && remaining % 3 == 0)
            put(thou);
        put(d);
        --remaining;
    };
    auto putText = [&](const QString& t) {
        flush();
        out += t;
    };
    int place = 0;  // integer placeholders seen
    int fi = 0;
    int lastSig = dg.fracLen - 1;  // decimals past the limit count as zeros
    while (lastSig >= 0 && dg.frac[lastSig] == '0')
        --lastSig;
    for (int i = first; i < last; ++i) {
        const Token& t = tokens[size_t(i)];
        if (i < intEnd) {
            if (IsDigitToken(t.kind)) {
                int j = intPlaces - 1 - place;
                if (place == 0)
                    for (int d = 0; d < dg.intLen - intPlaces; ++d)
                        putDigit(char16_t(dg.intDigits[d]));
                if (j < dg.intLen)
                    putDigit(char16_t(dg.intDigits[dg.intLen - 1 - j]));
                else if (t.kind == Tk::Digit0)
                    putDigit(u'0');
                else if (t.kind == Tk::DigitQ)
                    put(u' ');
                ++place;
            } else if (t.kind == Tk::Literal) {
                putText(t.text);
            } else if (t.kind == Tk::Percent) {
                put(u'%');
            } else if (t.kind == Tk::General) {
                flush();
                AppendGeneral(x, out);
            }
            continue;
        }
        if (i == point) {
            if (intPlaces == 0)
                for (int d = 0; d < dg.intLen; ++d)
                    put(char16_t(dg.intDigits[d]));
            put(dec);
        } else if (IsDigitToken(t.kind)) {
            if (fi <= lastSig)
                put(char16_t(dg.frac[fi]));
            else if (t.kind == Tk::Digit0)
                put(u'0');
            else if (t.kind == Tk::DigitQ)
                put(u' ');
            ++fi;
        } else if (t.kind == Tk::Literal) {
            putText(t.text);
        } else if (t.kind == Tk::Percent) {
            put(u'%');
        } else if (t.kind == Tk::Point) {
            put(dec);
        }
    }
    flush();
}

void NumberFormat::Section::RenderScientific(double x, QString& out) const
{
    int intPlaces = 0, fracPlaces = 0, expPlaces = 0;
    bool hash = false, seenPoint = false;
    for (int i = 0; i < expIndex; ++i) {
        Tk k = tokens[size_t(i)].kind;
        if (k == Tk::Point)
            seenPoint = true;
        else if (IsDigitToken(k)) {
            if (seenPoint)
                ++fracPlaces;
            else {
                ++intPlaces;
                if (k == Tk::DigitHash)
                    hash = true;
            }
        }
    }
    for (size_t i = size_t(expIndex) + 1; i < tokens.size(); ++i)
        if (IsDigitToken(tokens[i].kind))
            ++expPlaces;
    intPlaces = std::max(intPlaces, 1);
    int e = 0;
    if (x > 0) {
        e = Exponent10(x);
        for (int attempt = 0; attempt < 2; ++attempt) {
            int shift;
            if (hash && intPlaces > 1)
                shift = int(std::floor(double(e) / intPlaces)) * intPlaces;
            else
                shift = e - (intPlaces - 1);
            Digits dg;
            DecimalDigits(x, shift, fracPlaces, dg);
            if (dg.intLen > intPlaces && attempt == 0) {
                ++e;  // rounding carried into a new digit
                continue;
            }
            e = shift;
            break;
        }
    }
    // Mantissa x * 10^-e rendered by the placeholders before the exponent.
    double m = x;
    QString mant;
    {
        // Render through RenderPlain on a scaled copy of the digits: scale
        // via the decimal string to avoid binary error.
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
        std::string s(buf, r.ptr);
        size_t ep = s.find('e');
        int ex = 0;
        std::from_chars(s.data() + ep + 1 + (s[ep + 1] == '+' ? 1 : 0), s.data() + s.size(), ex);
        s = s.substr(0, ep) + "e" + std::to_string(ex - e);
        std::from_chars(s.data(), s.data() + s.size(), m);
    }
    RenderPlain(x > 0 ? m : 0, 0, expIndex, out);
    const Token& et = tokens[size_t(expIndex)];
    out += u'E';
    if (e < 0)
        out += u'-';
    else if (et.n)
        out += u'+';
    AppendPadded(out, e < 0 ? -e : e, expPlaces);
    for (size_t i = size_t(expIndex) + 1; i < tokens.size(); ++i)
        if (tokens[i].kind == Tk::Literal)
            out += tokens[i].text;
}

void NumberFormat::Section::RenderFraction(double x, QString& out) const
{
    if (!(x < 1e15)) {
        AppendGeneral(x, out);  // no fraction left to show
        return;
    }
    const int n = int(tokens.size());
    // Denominator: placeholders or a fixed number after the slash.
    int denPlaces = 0;
    int64_t fixedDen = 0;
    int j = slashIndex + 1;
    QString fixedText;
    while (j < n) {
        const Token& t = tokens[size_t(j)];
        if (IsDigitToken(t.kind) && fixedText.isEmpty()) {
            ++denPlaces;
        } else if (t.kind == Tk::Literal && denPlaces == 0 && !t.text.isEmpty() && t.text[0].isDigit()) {
            int k = 0;
            while (k < t.text.size() && t.text[k].isDigit())
                ++k;
            fixedText += t.text.left(k);
            if (k < t.text.size())
                break;
        } else if (t.kind == Tk::Digit0 && !fixedText.isEmpty()) {
            fixedText += u'0';
        } else {
            break;
        }
        ++j;
    }
    if (!fixedText.isEmpty())
        fixedDen = std::max<int64_t>(1, fixedText.left(9).toLongLong());
    // Numerator placeholders just before the slash; integer ones before them.
    int numStart = slashIndex;
    while (numStart > 0 && IsDigitToken(tokens[size_t(numStart - 1)].kind))
        --numStart;
    int numPlaces = slashIndex - numStart;
    bool hasInt = false;
    for (int i = 0; i < numStart; ++i)
        if (IsDigitToken(tokens[size_t(i)].kind))
            hasInt = true;
    double whole = hasInt ? std::floor(x) : 0;
    double frac = x - whole;
    int64_t num = 0, den = 1;
    if (fixedDen > 0) {
        den = fixedDen;
        num = int64_t(std::llround(frac * double(den)));
    } else {
        int64_t maxDen = 1;
        for (int i = 0; i < std::min(denPlaces, 4); ++i)
            maxDen *= 10;
        maxDen = std::max<int64_t>(1, maxDen - 1);
        double best = 2;
        for (int64_t d = 1; d <= maxDen; ++d) {
            int64_t nn = int64_t(std::llround(frac * double(d)));
            double err = std::fabs(frac - double(nn) / double(d));
            if (err < best - 1e-12) {
                best = err;
                num = nn;
                den = d;
            }
        }
    }
    if (hasInt && num >= den) {
        whole += 1;
        num = 0;
    }
    // Literals before the integer part.
    for (int i = 0; i < n; ++i) {
        const Token& t = tokens[size_t(i)];
        if (IsDigitToken(t.kind))
            break;
        if (t.kind == Tk::Literal)
            out += t.text;
    }
    if (hasInt) {
        if (whole != 0 || num == 0)
            AppendPadded(out, int64_t(whole), 1);
        if (num != 0) {
            if (whole != 0)
                out += u' ';
        } else {
            goto suffix;
        }
    } else if (num == 0 && x == 0) {
        out += u'0';
        goto suffix;
    }
    {
        QString ns = QString::number(hasInt ? num : num + int64_t(whole) * den);
        while (ns.size() < numPlaces)
            ns.prepend(u' ');
        out += ns;
        out += u'/';
        QString ds = QString::number(den);
        while (ds.size() < denPlaces)
            ds += u' ';
        out += ds;
    }
suffix:
    for (int i = j; i < n; ++i)
        if (tokens[size_t(i)].kind == Tk::Literal)
            out += tokens[size_t(i)].text;
}

void NumberFormat::Section::RenderNumber(double x, QString& out) const
{
    if (!hasDigits) {
        // Only literals (and perhaps "General").
        for (const Token& t : tokens) {
            if (t.kind == Tk::Literal)
                out += t.text;
            else if (t.kind == Tk::General)
                AppendGeneral(x, out);
            else if (t.kind == Tk::Percent)
                out += u'%';
        }
        return;
    }
    const double unscaled = x;
    for (int i = 0; i < percent; ++i)
        x *= 100;
    for (int i = 0; i < scale; ++i)
        x /= 1000;
    if (!std::isfinite(x)) {
        AppendGeneral(unscaled, out);
        return;
    }
    if (expIndex >= 0)
        RenderScientific(x, out);
    else if (slashIndex >= 0)
        RenderFraction(x, out);
    else
        RenderPlain(x, 0, int(tokens.size()), out);
}

void NumberFormat::Section::RenderDate(double v, bool date1904, QString& out) const
{
    int64_t unitsPerSecond = 1;
    for (int i = 0; i < subSecDigits; ++i)
        unitsPerSecond *= 10;
    const int64_t unitsPerDay = 86400 * unitsPerSecond;
    int64_t units = int64_t(std::llround(v * double(unitsPerDay)));
    int64_t days = units / unitsPerDay;
    int64_t rem = units % unitsPerDay;
    int64_t secOfDay = rem / unitsPerSecond;
    int64_t sub = rem % unitsPerSecond;
    int hour = int(secOfDay / 3600), minute = int(secOfDay / 60 % 60), second = int(secOfDay % 60);

    int year = 0, month = 0, day = 0, dow = 0;
    if (date1904) {
        rtl::DecodeDate(TDate(days + 1462), year, month, day);
        dow = int((days + 5) % 7);
    } else {
        if (days == 0) {
            year = 1900, month = 1, day = 0;
        } else if (days == 60) {
            year = 1900, month = 2, day = 29;
        } else {
            rtl::DecodeDate(TDate(days < 60 ? days + 1 : days), year, month, day);
        }
        dow = int((days + 6) % 7);
    }
    const int64_t totalSeconds = days * 86400 + secOfDay;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Tk::Literal: out += t.text; break;
        case Tk::Year2: AppendPadded(out, year % 100, 2); break;
        case Tk::Year4: AppendPadded(out, year, 4); break;
        case Tk::Month: AppendPadded(out, month, 1); break;
        case Tk::Month2: AppendPadded(out, month, 2); break;
        case Tk::MonthShort: out += MonthName(month, false); break;
        case Tk::MonthLong: out += MonthName(month, true); break;
        case Tk::MonthLetter: out += MonthName(month, true).left(1); break;
        case Tk::Day: AppendPadded(out, day, 1); break;
        case Tk::Day2: AppendPadded(out, day, 2); break;
        case Tk::DayShort: out += DayName(dow, false); break;
        case Tk::DayLong: out += DayName(dow, true); break;
        case Tk::Hour:
        case Tk::Hour2: {
            int h = hour;
            if (hasAmPm) {
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            AppendPadded(out, h, t.kind == Tk::Hour2 ? 2 : 1);
            break;
        }
        case Tk::Minute: AppendPadded(out, minute, 1); break;
        case Tk::Minute2: AppendPadded(out, minute, 2); break;
        case Tk::Second: AppendPadded(out, second, 1); break;
        case Tk::Second2: AppendPadded(out, second, 2); break;
        case Tk::SubSec: {
            out += rtl::Settings().DecimalSeparator;
            int64_t s = sub;
            for (int i = t.n; i < subSecDigits; ++i)
                s /= 10;
            AppendPadded(out, s, t.n);
            break;
        }
        case Tk::AmPm: {
            int bar = int(t.text.indexOf(u'|'));
            out += hour < 12 ? t.text.left(bar) : t.text.mid(bar + 1);
            break;
        }
        case Tk::ElapsedH: AppendPadded(out, totalSeconds / 3600, t.n); break;
        case Tk::ElapsedM: AppendPadded(out, totalSeconds / 60, t.n); break;
        case Tk::ElapsedS: AppendPadded(out, totalSeconds, t.n); break;
        default: break;
        }
    }
}

// ---------------------------------------------------------- NumberFormat

NumberFormat::NumberFormat(const QString& code)
{
    QString c = code;
    if (c.isEmpty() || c.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return;
    // Split at ";" outside quotes, brackets and escapes.
    QStringList parts;
    QString cur;
    bool quoted = false, bracket = false;
    for (int i = 0; i < c.size(); ++i) {
        QChar ch = c[i];
        if (!quoted && !bracket && ch == u'\\' && i + 1 < c.size()) {
            cur += ch;
            cur += c[++i];
            continue;
        }
        if (!bracket && ch == u'"')
            quoted = !quoted;
        else if (!quoted && ch == u'[')
            bracket = true;
        else if (!quoted && ch == u']')
            bracket = false;
        if (!quoted && !bracket && ch == u';') {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += ch;
    }
    parts << cur;
    for (int i = 0; i < parts.size() && i < 4; ++i) {
        auto s = std::make_unique<Section>();
        s->Parse(parts[i]);
        sections_.push_back(std::move(s));
    }
    general_ = false;
}

NumberFormat::~NumberFormat() = default;

void NumberFormat::AppendNumber(double v, bool date1904, QString& out) const
{
    if (general_ || sections_.empty() || !std::isfinite(v)) {
        AppendGeneral(v, out);
        return;
    }
    const size_t n = sections_.size();
    const Section* sec = nullptr;
    bool sign = false;  // write "-" before the text
    double x = v;
    if (sections_[0]->hasCondition) {
        if (sections_[0]->Matches(v))
            sec = sections_[0].get();
        else if (n > 1 && sections_[1]->hasCondition) {
            if (sections_[1]->Matches(v))
                sec = sections_[1].get();
            else if (n > 2)
                sec = sections_[2].get();
        } else if (n > 1) {
            sec = sections_[1].get();
        }
        if (!sec) {
            AppendGeneral(v, out);
            return;
        }
        sign = v < 0 && (n < 2 || sec != sections_[1].get());
        x = std::fabs(v);
    } else if (n == 1 || (v > 0) || (v == 0 && n < 3)) {
        sec = sections_[0].get();
        sign = v < 0;
        x = std::fabs(v);
    } else if (v < 0) {
        sec = sections_[1].get();
        x = -v;
    } else {
        sec = sections_[2].get();
        x = 0;
    }
    if (sec->isDate) {
        if (v < 0 || v >= 2958466) {
            AppendGeneral(v, out);  // outside the calendar
            return;
        }
        sec->RenderDate(v, date1904, out);
        return;
    }
    if (sec->hasAt && !sec->hasDigits) {
        AppendGeneral(v, out);
        return;
    }
    if (sec->tokens.empty())
        return;  // an empty section shows nothing
    if (sign)
        out += u'-';
    sec->RenderNumber(x, out);
}

QString NumberFormat::FormatNumber(double v, bool date1904) const
{
    QString s;
    AppendNumber(v, date1904, s);
    return s;
}

void NumberFormat::AppendText(const QString& s, QString& out) const
{
    if (!general_) {
        if (sections_.size() >= 4) {
            sections_[3]->RenderText(s, out);
            return;
        }
        for (const auto& sec : sections_)
            if (sec->hasAt && !sec->hasDigits && !sec->isDate) {
                sec->RenderText(s, out);
                return;
            }
    }
    out += s;
}

}  // namespace workbook
