// Small character and number tests shared by the date reader's units
// (not for other units).
#pragma once

#include "model/rtl.h"

#include <QChar>
#include <QString>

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

}  // namespace datetext
