// Small character and number tests shared by the date reader's units
// (not for other units).
#pragma once

#include "model/AmountSigns.h"
#include "model/rtl.h"

#include <QChar>
#include <QString>
#include <functional>

namespace datetext {

inline bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

inline bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

inline bool IsNonNegativeInt(const QString& s)
{
    int v = 0;
    return rtl::TryStrToInt(s, v) && v >= 0;
}

// The dashes a date may be written with in place of "-": the minus signs
// the amount reader takes for "-", other than "-" itself.
inline bool IsDateDash(char16_t c)
{
    return c != u'-' && amount_signs::IsMinusSign(c);
}

inline bool HasDateDash(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x2010 && IsDateDash(c.unicode())) return true;
    return false;
}

// `s` with each of those dashes written as "-"; `s` itself (shared) when
// it holds none.
inline QString WithPlainDashes(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!IsDateDash(s[i].unicode())) continue;
        QString r = s;
        for (qsizetype j = i; j < r.size(); ++j)
            if (IsDateDash(r[j].unicode())) r[j] = u'-';
        return r;
    }
    return s;
}

// The English short name of month 1..12 ("Jan" ...).
QString EnglishShortMonth(int month);

// Calls `f` with each month word the reader has always known (the English
// names and the other languages' words it translates) and its month.
void ForEachOwnMonthWord(const std::function<void(const QString&, int)>& f);

}  // namespace datetext
