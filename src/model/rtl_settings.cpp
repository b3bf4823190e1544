// Run-time helpers, format settings: see rtl.h.
#include "model/rtl.h"

#include <QLocale>

namespace rtl {

namespace {

// Day lists start at Sunday, index 0, the same order FromSystem builds from the locale.
QStringList EnglishShortMonths()
{
    return {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}
QStringList EnglishLongMonths()
{
    return {"January", "February", "March",     "April",   "May",      "June",
            "July",    "August",   "September", "October", "November", "December"};
}
QStringList EnglishShortDays() { return {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}; }
QStringList EnglishLongDays()
{
    return {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
}

// Only the name lists are set here; every other field keeps the value FormatSettings gives it by
// default.
FormatSettings UsDefaults()
{
    FormatSettings fs;
    fs.ShortMonthNames = EnglishShortMonths();
    fs.LongMonthNames = EnglishLongMonths();
    fs.ShortDayNames = EnglishShortDays();
    fs.LongDayNames = EnglishLongDays();
    return fs;
}

// Qt's date pattern (d, M, y letters, quoted literals) to the d/m/y letters
// of our patterns, with "/" standing for the date separator.
void ConvertQtDateFormat(const QString& qt, QString& pattern, QChar& separator)
{
    pattern.clear();
    separator = QChar();
    // Example: Qt's "dd.MM.yyyy" gives "dd/mm/yyyy" with separator '.'; "d 'de' MMMM" gives d "de"
    // mmmm, and with no separator found the separator is '/'.
    const qsizetype n = qt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = qt[i];
        if (c == u'\'') {
            // quoted literal; '' is one quote
            qsizetype j = i + 1;
            QString lit;
            while (j < n) {
                if (qt[j] == u'\'') {
                    if (j + 1 < n && qt[j + 1] == u'\'') {
                        lit += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += qt[j++];
            }
            if (!lit.isEmpty()) pattern += u'"' + lit + u'"';
            // j is at the closing quote, or at the end, and the loop's ++i steps past it.
            i = j;
            continue;
        }
        if (c == u'd' || c == u'M' || c == u'y') {
            pattern += c.toLower();
        } else if (c.isLetter()) {
            // other letters (era, week day in short forms) are left out
        } else if (c == u' ' || c == u',') {
            pattern += c;
        } else {
            // The first other character fixes the separator; a different one later is copied as it
            // is, so "yyyy-MM-dd." gives "yyyy/mm/dd.".
            if (separator.isNull()) separator = c;
            pattern += (c == separator) ? QChar(u'/') : c;
        }
    }
    // Trim drops the spaces left at either end once letters are left out.
    pattern = Trim(pattern);
    if (separator.isNull()) separator = u'/';
}

FormatSettings FromSystem()
{
    FormatSettings fs = UsDefaults();
    const QLocale loc = QLocale::system();
    // The C / POSIX locale names no conventions: keep the US English ones.
    if (loc.language() == QLocale::C) return fs;
    const QString dp = loc.decimalPoint();
    const QString gs = loc.groupSeparator();
    if (dp.size() == 1) fs.DecimalSeparator = dp[0];
    if (gs.size() == 1) fs.ThousandSeparator = gs[0];
    // Equal group and decimal signs would make numbers ambiguous, so the thousands sign becomes
    // the other of '.' and ','.
    if (fs.ThousandSeparator == fs.DecimalSeparator)
        fs.ThousandSeparator = fs.DecimalSeparator == u',' ? QChar(u'.') : QChar(u',');
    // With a decimal comma the list separator is ';', so "1,5;2,5" still splits into two numbers.
    fs.ListSeparator = fs.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    QString pattern;
    QChar sep;
    ConvertQtDateFormat(loc.dateFormat(QLocale::ShortFormat), pattern, sep);
    // An empty pattern keeps the US default date format and separator.
    if (!pattern.isEmpty()) {
        fs.ShortDateFormat = pattern;
        fs.DateSeparator = sep;
    }
    QStringList sm, lm, sd, ld;
    // The names as they stand alone (nominative), like the system's own lists.
    for (int m = 1; m <= 12; ++m) {
        sm << loc.standaloneMonthName(m, QLocale::ShortFormat);
        lm << loc.standaloneMonthName(m, QLocale::LongFormat);
    }
    // d counts from Sunday, as the English lists do: d = 0 asks Qt for 7 (Sunday), d = 1 for 1
    // (Monday).
    for (int d = 0; d < 7; ++d) {
        const int qd = d == 0 ? 7 : d;  // Qt: 1 = Monday .. 7 = Sunday
        sd << loc.standaloneDayName(qd, QLocale::ShortFormat);
        ld << loc.standaloneDayName(qd, QLocale::LongFormat);
    }
    fs.ShortMonthNames = sm;
    fs.LongMonthNames = lm;
    fs.ShortDayNames = sd;
    fs.LongDayNames = ld;
    return fs;
}

}  // namespace

FormatSettings& Settings()
{
    // Built once, from the system locale, on the first call; every caller shares this object, so a
    // change made through the reference is seen by every later caller.
    static FormatSettings settings = FromSystem();
    return settings;
}

// Replaces the shared settings as a whole, so a later change of the system locale is taken up.
void LoadSettingsFromSystem() { Settings() = FromSystem(); }

// US English conventions whatever the machine's locale, so tests give the same results everywhere.
void ResetSettingsForTests() { Settings() = UsDefaults(); }

// Saves the two number separators; the destructor writes them back, so code within the guard's
// scope may change them for a while.
SeparatorGuard::SeparatorGuard()
    : decimal_(Settings().DecimalSeparator), thousands_(Settings().ThousandSeparator)
{
}

SeparatorGuard::~SeparatorGuard()
{
    Settings().DecimalSeparator = decimal_;
    Settings().ThousandSeparator = thousands_;
}

}  // namespace rtl
