// Tables that hold one row per value of an enumeration. Declare such a
// table without a size and check it at compile time, so that a value
// added without its row (or a row left out) does not build:
//
//     constexpr TRow kRows[] = {{kFirst, ...}, {kSecond, ...}};
//     static_assert(KeyedByEnum(kRows, kCount, [](const TRow& r) { return r.key; }));
#pragma once

#include <cstddef>
#include <iterator>

// True when `rows` has exactly `count` rows and row i has the key i.
template <typename Rows, typename KeyOf>
constexpr bool KeyedByEnum(const Rows& rows, std::size_t count, KeyOf key)
{
    if (std::size(rows) != count)
        return false;
    std::size_t i = 0;
    for (const auto& row : rows)
        if (static_cast<std::size_t>(key(row)) != i++)
            return false;
    return true;
}
