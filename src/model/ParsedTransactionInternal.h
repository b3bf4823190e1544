// Small helpers shared by the transaction model's sources
// (ParsedTransaction.cpp, ParsedAccount.cpp). Not part of its interface.
#pragma once

#include <QString>

namespace ptdetail {

inline const QString& EmptyText()
{
    static const QString empty;
    return empty;
}

// Amounts and other numbers are stored without a negative zero.
inline double NoNegativeZero(double v)
{
    return v == 0 ? 0.0 : v;
}

}  // namespace ptdetail
