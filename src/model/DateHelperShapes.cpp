// A shortcut for the date shapes that make up almost every file: it gives
// the canonical text and parts that the full rewrite gives for them, and
// leaves every other text to the full rewrite. Tests run the same tables
// (and generated texts of these shapes) through both and compare.
#include "model/DateHelper.h"

#include "model/DateHelperText.h"

using namespace datetext;

namespace {

// English month words that pass the rewrite unchanged ("AUGUST" does not:
// its "ST" is removed with the day suffixes).
bool IsPlainMonthWord(const QString& w)
{
    static const QString words[] = {
        "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
        "JANUARY", "FEBRUARY", "MARCH", "APRIL", "JUNE", "JULY", "SEPTEMBER", "OCTOBER",
        "NOVEMBER", "DECEMBER"};
    for (const QString& m : words)
        if (m.size() == w.size() && m == w) return true;
    return false;
}

}  // namespace

int TDateHelper::CommonShape(const QString& s, QStringList& parts)
{
    const qsizetype n = s.size();
    if (n < 6 || n > 20) return kNoShape;
    const QChar* c = s.constData();
    auto run = [&](qsizetype i) {
        qsizetype j = i;
        while (j < n && IsDigit(c[j])) ++j;
        return j - i;
    };
    bool nonZeroDigit = false;
    for (qsizetype i = 0; i < n; ++i)
        if (c[i].unicode() >= u'1' && c[i].unicode() <= u'9') {
            nonZeroDigit = true;
            break;
        }
    if (!nonZeroDigit) return kNoShape;

    if (IsDigit(c[0])) {
        // 01/15/2024, 1-15-24, 15.01.2024, 2024-01-15, 2024/1/5, 2024.01.15,
        // 15 Jan 2024, 15-JAN-24
        const qsizetype n1 = run(0);
        if (n1 >= n) return kNoShape;
        const QChar sep = c[n1];
        if (sep != u'/' && sep != u'-' && sep != u'.' && sep != u' ') return kNoShape;
        const qsizetype p2 = n1 + 1;
        const qsizetype n2 = run(p2);
        if (n2 == 0) {
            if ((sep != u' ' && sep != u'-') || n1 > 2) return kNoShape;
            qsizetype m = p2;
            while (m < n && IsAsciiLetter(c[m])) ++m;
            if (m == p2 || m >= n || c[m] != sep) return kNoShape;
            const qsizetype py = m + 1;
            const qsizetype ny = run(py);
            if (py + ny != n || (ny != 2 && ny != 4)) return kNoShape;
            const QString month = rtl::UpperCase(s.mid(p2, m - p2));
            if (!IsPlainMonthWord(month)) return kNoShape;
            parts = {s.left(n1), month, s.mid(py, ny)};
            return CheckSeparators(parts);
        }
        if (sep == u' ' || p2 + n2 >= n || c[p2 + n2] != sep) return kNoShape;
        const qsizetype p3 = p2 + n2 + 1;
        const qsizetype n3 = run(p3);
        if (p3 + n3 != n) return kNoShape;
        const bool dayOrMonthFirst = (n1 == 1 || n1 == 2) && (n2 == 1 || n2 == 2) && (n3 == 2 || n3 == 4);
        const bool yearFirst = n1 == 4 && (n2 == 1 || n2 == 2) && (n3 == 1 || n3 == 2);
        if (!dayOrMonthFirst && !yearFirst) return kNoShape;
        if (sep == u'.') {
            // Dots become "/" when they count as separators, or for the
            // shapes dd.dd.yy(yy) and yyyy.dd.dd whatever the switches say.
            if (dayOrMonthFirst && !(IsDotConsideredAsSeparator() || (n1 == 2 && n2 == 2)))
                return kNoShape;
            if (yearFirst && !(n2 == 2 && n3 == 2)) return kNoShape;
        }
        parts = {s.left(n1), s.mid(p2, n2), s.mid(p3, n3)};
    } else if (IsAsciiLetter(c[0])) {
        // Jan 15, 2024 / January 5, 2024
        qsizetype m = 0;
        while (m < n && IsAsciiLetter(c[m])) ++m;
        if (m + 1 >= n || c[m] != u' ') return kNoShape;
        const qsizetype pd = m + 1;
        const qsizetype nd = run(pd);
        if (nd < 1 || nd > 2) return kNoShape;
        const qsizetype pc = pd + nd;
        if (pc + 2 >= n || c[pc] != u',' || c[pc + 1] != u' ') return kNoShape;
        const qsizetype py = pc + 2;
        if (run(py) != 4 || py + 4 != n) return kNoShape;
        const QString month = rtl::UpperCase(s.left(m));
        if (!IsPlainMonthWord(month)) return kNoShape;
        parts = {month, s.mid(pd, nd), s.mid(py, 4)};
    } else {
        return kNoShape;
    }
    return CheckSeparators(parts);
}

int TDateHelper::CheckSeparators(const QStringList& parts)
{
    // Another date separator of the system inside the result: full rules.
    // (The usual separators cannot stand in it.)
    const QStringList& separators = GetDateSeparators();
    if (!FDateSeparatorsUsual) {
        const QString S = parts[0] + u'/' + parts[1] + u'/' + parts[2];
        for (const QString& sep : separators)
            if (sep != QStringLiteral("/") && S.contains(sep)) return kNoShape;
    }
    return kShapeRead;
}

void TDateHelper::UseFastPathsForTests(bool on) { FUseFastPaths = on; }
