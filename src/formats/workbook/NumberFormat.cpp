// Rendering of spreadsheet number formats.
#include "formats/workbook/NumberFormat.h"

#include "formats/workbook/NumberFormatInternal.h"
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

// ------------------------------------------------------------- General

std::string TrimFraction(std::string s)
{
    // Drops trailing zeros after the point, then the point itself when no decimal is left: "1.500"
    // gives "1.5" and "2.000" gives "2". Text without a point comes back unchanged.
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
    // Fixed notation with exactly `decimals` places. When the 400-byte buffer is too small,
    // to_chars reports an error and the result is the empty string.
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
    // Reads the exponent after 'e', stepping over a leading '+', which from_chars does not accept
    // for integers.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
    // The mantissa keeps only its significant decimals, and the exponent gets a sign and at least
    // two digits. With five decimals, 1.23e-7 prints as "1.23000e-07" and is written "1.23E-07".
    std::string out = mant + (exp10 < 0 ? "E-" : "E+");
    int a = exp10 < 0 ? -exp10 : exp10;
    if (a < 10)
        out += '0';
    out += std::to_string(a);
    return out;
}

std::string GeneralText(double v)
{
    // Zero, infinities and NaN all give "0".
    if (v == 0 || !std::isfinite(v))
        return "0";
    // One more character is allowed for the minus sign.
    const size_t width = v < 0 ? 12 : 11;
    int e = int(std::floor(std::log10(std::fabs(v))));
    std::string o;
    // Values from 10^-4 up to below 1 get nine decimals: 0.000123456789 gives "0.000123457".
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
        // With eleven integer digits, the first width+1 characters of the fixed text are kept,
        // then trimmed. A point left at the end is removed, so 12345678901.5 gives "12345678901".
        o = TrimFraction(Fixed(v, 10).substr(0, width + 1));
        if (!o.empty() && o.back() == '.')
            o.pop_back();
    } else {
        // Beyond these ranges, scientific notation with up to five decimals is used.
        o = Scientific(v, 5);
    }
    return o;
}

}  // namespace

NumberShown GeneralShown(double v)
{
    // Below 10^-4 it is written with an exponent.
    const double a = std::fabs(v);
    return a == 0 || (a >= 1e-4 && a < 1e8) ? NumberShown::Itself : NumberShown::Other;
}

void AppendGeneral(double v, QString& out)
{
    std::string s = GeneralText(v);
    // Every character of the General text is ASCII; only the point is replaced, by the decimal
    // separator from the settings.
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
    // There must be at least one and at most 11 characters after the sign.
    if (e - digits > 11 || p == e)
        return false;
    // A leading zero takes one character only, so "007" fails at the next check because '0' is not
    // '.'.
    if (*p == '0') {
        ++p;
    } else {
        while (p < e && *p >= '0' && *p <= '9')
            ++p;
        // A first character that is not a digit, as in ".5", is rejected.
        if (p == digits)
            return false;
    }
    if (p < e) {
        // The point must be followed by digits that end in a nonzero one, so "1." and "1.50" are
        // rejected.
        if (*p != '.' || e - p < 2 || e[-1] == '0')
            return false;
        for (const char* q = p + 1; q < e; ++q)
            if (*q < '0' || *q > '9')
                return false;
    }
    // General writes negative zero as "0", so this text would differ.
    if (e - b == 2 && b[0] == '-' && b[1] == '0')
        return false;  // "-0"
    // The sign plus 11 characters is at most 12 units, which fits the buffer; the point becomes
    // the decimal separator.
    char16_t buf[16];
    int n = 0;
    const char16_t dec = rtl::Settings().DecimalSeparator.unicode();
    for (const char* q = b; q < e; ++q)
        buf[n++] = *q == '.' ? dec : char16_t(*q);
    // QChar is a single UTF-16 unit, so the char16_t array is appended as it is.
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
    // Ids 23 to 36, ids above 49 and negative ids have no code and give the empty string.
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
        // Each "/" becomes a backslash-escaped system date separator, so it is shown literally;
        // other characters are lowercased into date codes. For example, "MM/dd/yyyy" with
        // separator "." gives "mm\.dd\.yyyy".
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
    // Built from id 14, so it follows the system short date as well.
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

// ---------------------------------------------------------- NumberFormat

NumberFormat::NumberFormat(const QString& code)
{
    QString c = code;
    // An empty code, or "General" in any case, leaves general_ true with no sections, so every
    // value is shown as General.
    if (c.isEmpty() || c.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return;
    // Split at ";" outside quotes, brackets and escapes.
    QStringList parts;
    QString cur;
    bool quoted = false, bracket = false;
    for (int i = 0; i < c.size(); ++i) {
        QChar ch = c[i];
        // A backslash outside quotes and brackets copies the next character along with it. An
        // escaped ';' or '"' therefore neither splits the code nor starts a quote.
        if (!quoted && !bracket && ch == u'\\' && i + 1 < c.size()) {
            cur += ch;
            cur += c[++i];
            continue;
        }
        // Quotes toggle only outside brackets, and brackets open or close only outside quotes. A
        // ';' inside either stays in its section.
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
    // The last part is always kept, so "0;" gives two sections, the second one empty.
    parts << cur;
    // Sections past the fourth are ignored.
    for (int i = 0; i < parts.size() && i < 4; ++i) {
        auto s = std::make_unique<Section>();
        s->Parse(parts[i]);
        sections_.push_back(std::move(s));
    }
    general_ = false;
}

NumberFormat::~NumberFormat() = default;

NumberShown NumberFormat::AppendNumber(double v, bool date1904, QString& out) const
{
    // The General format, an empty section list or a non-finite value gives General text.
    if (general_ || sections_.empty() || !std::isfinite(v)) {
        AppendGeneral(v, out);
        return GeneralShown(v);
    }
    const size_t n = sections_.size();
    const Section* sec = nullptr;
    bool sign = false;  // write "-" before the text
    double x = v;
    // The first two sections are tested in order while they have conditions. If neither matches,
    // the third is used, or an unconditional second section. For "[<100]0;[>=1000]#,##0;0.0", 500
    // matches neither condition and takes the third section.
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
        // No section applies, as with "[>10]0" and the value 5, so General text is used.
        if (!sec) {
            AppendGeneral(v, out);
            return GeneralShown(v);
        }
        // A minus is added unless the second section was chosen, since that section writes its own
        // sign.
        sign = v < 0 && (n < 2 || sec != sections_[1].get());
        x = std::fabs(v);
    } else if (n == 1 || (v > 0) || (v == 0 && n < 3)) {
        sec = sections_[0].get();
        sign = v < 0;
        x = std::fabs(v);
    } else if (v < 0) {
        // A negative value in the second section is shown by its magnitude, with no sign added.
        sec = sections_[1].get();
        x = -v;
    } else {
        sec = sections_[2].get();
        x = 0;
    }
    if (sec->isDate) {
        // Dates use the signed value; negatives and serials from 2958466 on are shown as General.
        if (v < 0 || v >= 2958466) {
            AppendGeneral(v, out);  // outside the calendar
            return GeneralShown(v);
        }
        sec->RenderDate(v, date1904, out);
        return NumberShown::Date;
    }
    // A text-only section such as "@" shows a number as General.
    if (sec->hasAt && !sec->hasDigits) {
        AppendGeneral(v, out);
        return GeneralShown(v);
    }
    // For example, "0;-0;" shows zero as nothing.
    if (sec->tokens.empty())
        return NumberShown::Other;  // an empty section shows nothing
    if (sign)
        out += u'-';
    sec->RenderNumber(x, out);
    // Shown as itself: with its sign (or none needed), to two decimals or
    // more, or to fewer when the value has no more.
    if (sec->plainDecimals < 0 || (v < 0 && !sign) || sec->hasCondition)
        return NumberShown::Other;
    if (sec->plainDecimals >= 2)
        return NumberShown::Itself;
    // With fewer than two decimals, the result is Itself only when the value has no more decimals.
    // With "0.0", 2.5 scales to 25 and gives Itself, while 2.55 scales to 25.5 and gives Other.
    const double scaled = x * std::pow(10.0, sec->plainDecimals);
    return std::fabs(scaled - std::nearbyint(scaled)) < 1e-6 ? NumberShown::Itself : NumberShown::Other;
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
        // With four or more sections, the fourth renders the text even without "@", so "0;0;0;"
        // shows nothing for text.
        if (sections_.size() >= 4) {
            sections_[3]->RenderText(s, out);
            return;
        }
        // Otherwise the first text-only section renders the text; if there is none, or the format
        // is General, the string is appended as it is.
        for (const auto& sec : sections_)
            if (sec->hasAt && !sec->hasDigits && !sec->isDate) {
                sec->RenderText(s, out);
                return;
            }
    }
    out += s;
}

}  // namespace workbook
