// The date reader and the process-wide date-order state it learns from.
#include "model/DateHelper.h"

#include "model/AmountHelper.h"
#include "model/MatchHelper.h"

#include <cmath>


// Both bounds are inclusive: InRangeInt(5, 1, 5) is true.
bool InRangeInt(int value, int low, int high) { return low <= value && value <= high; }

// Position i names the same order as entry i of GetDefaultDateFormats and indexes FFormatWeights,
// so the three lists must stay in the same order.
const std::array<QString, 3> TDateHelper::DateFormatNames = {
    QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"), QStringLiteral("Y/M/D")};

// ================================================== orders and formats

void TDateHelper::EnsureInit()
{
    // Every public accessor calls this first, so the shared state is set up on first use without
    // an explicit start-up call.
    if (!FInitialized) InitState();
}

int TDateHelper::YearOfNow()
{
    const uint32_t now = rtl::GetTickCount();
    // The year is read again only when none has been read yet or at least 1000 ticks have passed
    // since the last read. Frequent calls then cost only a tick read.
    if (!FYearOfNowRead || now - FYearOfNowTick >= 1000) {
        FYearOfNow = rtl::CurrentYear();
        FYearOfNowTick = now;
        FYearOfNowRead = true;
    }
    return FYearOfNow;
}

void TDateHelper::InitState()
{
    // This is set before anything else because SetPreferredDateFormat below calls EnsureInit,
    // which would otherwise enter InitState again.
    FInitialized = true;
    FYearOfNowRead = false;
    FDateSeparatorsMade = false;
    FDateSeparators.clear();
    FDotAsSeparator = false;
    FDotSeparatorConfirmed = false;
    FQuickenDates = false;
    FFormatWeights = {0, 0, 0};
    FPreferredFormat.clear();
    FConfirmedFormat.clear();
    InitCurrentYear();
    FDefaultYear = FCurrentYear;
    // A year-first system format still prefers month first.
    const QString sys = rtl::Settings().ShortDateFormat;
    // Only the first letter of the system format matters. "yyyy-MM-dd" gives M/D/Y, and
    // "dd.MM.yyyy" gives d/m/y. A format starting with any other letter gets index -1, which
    // GetDateFormatByIndex turns into "m/d/y".
    if (rtl::UpperCase(sys.left(1)) == QStringLiteral("Y"))
        SetPreferredDateFormat(QStringLiteral("M/D/Y"));
    else
        SetPreferredDateFormat(sys);
    FFormatWeights = {0, 0, 0};
}

void TDateHelper::ResetForTests()
{
    FUseFastPaths = true;
    InitState();
}

void ResetReaderStateForTests()
{
    // This clears the process-wide state of the date, amount and match readers together, so one
    // test cannot leak learned orders into the next.
    TDateHelper::ResetForTests();
    TAmountHelper::ResetForTests();
    TMatchHelper::ResetForTests();
}

const QStringList& TDateHelper::GetDefaultDateFormats()
{
    static const QStringList formats = {QStringLiteral("m/d/y"), QStringLiteral("d/m/y"),
                                        QStringLiteral("y/m/d")};
    return formats;
}

const QStringList& TDateHelper::GetDateSeparators()
{
    EnsureInit();
    // The list is built once and kept until ConsiderDotAsSeparator clears it. It starts with the
    // system separator, then "/", "-", "." (only while a dot counts), and "'". An entry already
    // listed is skipped.
    if (!FDateSeparatorsMade) {
        FDateSeparators.clear();
        auto add = [](const QString& s) {
            if (!s.isEmpty() && rtl::IndexOfText(FDateSeparators, s) < 0) FDateSeparators << s;
        };
        const QChar sys = rtl::Settings().DateSeparator;
        if (!sys.isNull()) add(QString(sys));
        add(QStringLiteral("/"));
        add(QStringLiteral("-"));
        if (IsDotConsideredAsSeparator()) add(QStringLiteral("."));
        add(QStringLiteral("'"));
        FDateSeparatorsMade = true;
        // This stays true only when every listed separator is one of "/", "-", "." or "'", so an
        // unusual system separator turns it off.
        FDateSeparatorsUsual = true;
        for (const QString& sep : FDateSeparators)
            if (sep != QStringLiteral("/") && sep != QStringLiteral("-") && sep != QStringLiteral(".") &&
                sep != QStringLiteral("'"))
                FDateSeparatorsUsual = false;
    }
    return FDateSeparators;
}

int TDateHelper::GetDateFormatIndex(const QString& aShortDateFormat)
{
    EnsureInit();
    // An empty argument means the preferred format. Only the lower-cased first letter is compared,
    // so "DD.MM.YYYY" gives 1 and "" gives -1.
    const QString f = aShortDateFormat.isEmpty() ? rtl::Trim(FPreferredFormat) : aShortDateFormat;
    if (f.isEmpty()) return -1;
    const QChar c = f[0].toLower();
    const QStringList& list = GetDefaultDateFormats();
    for (int i = 0; i < list.size(); ++i)
        if (!list[i].isEmpty() && list[i][0] == c) return i;
    return -1;
}

QString TDateHelper::GetDateFormatByIndex(int i, const QStringList* list)
{
    // A negative index falls back to the first entry, "m/d/y". An index past the end gives an
    // empty string.
    if (i < 0) i = 0;
    const QStringList& l = list ? *list : GetDefaultDateFormats();
    return i < l.size() ? l[i] : QString();
}

QString TDateHelper::GetCurrentDateFormat()
{
    return GetDateFormatByIndex(GetDateFormatIndex(QString()), nullptr);
}

QString TDateHelper::PreferredDateFormat()
{
    EnsureInit();
    return FPreferredFormat;
}

QString TDateHelper::ConfirmedDateFormat()
{
    EnsureInit();
    return FConfirmedFormat;
}

void TDateHelper::SetPreferredDateFormat(const QString& s)
{
    EnsureInit();
    // The preferred format is stored in its lower-case default spelling. The confirmed format is
    // reset to match, and the learned weights start over.
    FPreferredFormat = GetDateFormatByIndex(GetDateFormatIndex(s), nullptr);
    FConfirmedFormat = FPreferredFormat;
    FFormatWeights = {0, 0, 0};
}

void TDateHelper::SetConfirmedDateFormat(const QString& s)
{
    EnsureInit();
    bool lower = false;
    // Text is upper-cased only when it holds a lower-case ASCII letter, so "d/m/y" becomes "D/M/Y"
    // and counts toward weight 1. Text matching no name is stored but adds no weight.
    for (QChar c : s) lower = lower || (c.unicode() >= u'a' && c.unicode() <= u'z');
    const QString u = lower ? rtl::UpperCase(s) : s;
    if (FConfirmedFormat != u) FConfirmedFormat = u;
    for (size_t i = 0; i < DateFormatNames.size(); ++i)
        if (DateFormatNames[i] == u) {
            ++FFormatWeights[i];
            break;
        }
}

bool TDateHelper::RescanNeeded()
{
    EnsureInit();
    // Only the orders are compared: "d/m/y" against "D/M/Y" gives 1 and 1, so no rescan is needed.
    return GetDateFormatIndex(FPreferredFormat) != GetDateFormatIndex(FConfirmedFormat);
}

void TDateHelper::SetConfirmedAsPreferredDateFormat()
{
    EnsureInit();
    FPreferredFormat = FConfirmedFormat;
    // The strictly highest weight wins and ties keep the earlier order. With weights {2, 3, 3},
    // D/M/Y is chosen. When all weights are zero, the confirmed format simply becomes the
    // preferred one.
    int best = 0;
    for (size_t i = 0; i < DateFormatNames.size(); ++i)
        if (FFormatWeights[i] > best) {
            FPreferredFormat = DateFormatNames[i];
            FConfirmedFormat = DateFormatNames[i];
            best = FFormatWeights[i];
        }
}

void TDateHelper::ResetDateFormatWeights()
{
    EnsureInit();
    FFormatWeights = {0, 0, 0};
}

void TDateHelper::ConsiderDotAsSeparator(bool value)
{
    EnsureInit();
    FDotAsSeparator = value;
    // The cached separator list is dropped, so the next GetDateSeparators adds or leaves out ".".
    FDateSeparatorsMade = false;
    FDateSeparators.clear();
}

void TDateHelper::DateDotSeparatorConfirmed(bool value)
{
    EnsureInit();
    FDotSeparatorConfirmed = value;
}

bool TDateHelper::IsDotConsideredAsSeparator()
{
    EnsureInit();
    return FDotAsSeparator || FDotSeparatorConfirmed;
}

void TDateHelper::ProcessQuickenDates(bool value)
{
    EnsureInit();
    FQuickenDates = value;
}

int TDateHelper::CurrentYear()
{
    EnsureInit();
    return FCurrentYear;
}

void TDateHelper::SetCurrentYear(int y)
{
    EnsureInit();
    FCurrentYear = y;
}

void TDateHelper::InitCurrentYear() { FCurrentYear = rtl::CurrentYear(); }

QString TDateHelper::NormalizeDateFormat(const QString& s)
{
    // Date and time letters are kept and every other character is wrapped in quotes; existing
    // quotes are dropped. For example, dd.mm.yyyy becomes dd"."mm"."yyyy.
    QString r;
    r.reserve(s.size() * 2);
    for (QChar c : s) {
        if (c == u'"') continue;
        switch (c.unicode()) {
        case u'D': case u'd': case u'H': case u'h': case u'M': case u'm':
        case u'N': case u'n': case u'S': case u's': case u'Y': case u'y':
            r += c;
            break;
        default:
            r += u'"';
            r += c;
            r += u'"';
        }
    }
    return r;
}

namespace {
qint64 DateTimeToMilliseconds(TDate v)
{
    // For 2.25 days: days is 2 and the fraction gives 21600000 ms, so the result is 194400000.
    const double days = std::trunc(v);
    const qint64 ms = qint64(std::llround(std::fabs(v - days) * 86400000.0));
    return qint64(days) * 86400000 + ms;
}
}  // namespace

int TDateHelper::MomentsBetween(TDate ANow, TDate AThen)
{
    // A zero on either side yields 0. Otherwise the result is in tenths of a second, truncated:
    // 1550 ms apart gives 15.
    if (ANow == 0 || AThen == 0) return 0;
    const qint64 diff = DateTimeToMilliseconds(ANow) - DateTimeToMilliseconds(AThen);
    return int(diff / 100);
}
