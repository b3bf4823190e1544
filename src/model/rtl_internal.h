// Internals shared by the run-time helpers' sources (rtl_*.cpp): ASCII
// case of one code unit, the length of a day, and the decimal digits of
// doubles that number formatting rounds. Not part of rtl.h's interface.
#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rtl::detail {

inline char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
inline char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

constexpr qint64 kMsPerDay = 86400000;

// ------------------------------------------------ decimal digits of doubles

// A finite non-negative value as decimal digits: value = 0.D1D2D3... x 10^point.
// `digits` holds no leading zeros; empty means zero.
// Up to 17 significant digits; kept in place to spare allocations on the
// paths that format every amount of a journal.
class DigitBuf {
public:
    bool empty() const { return n_ == 0; }
    size_t size() const { return size_t(n_); }
    char back() const { return buf_[n_ - 1]; }
    void pop_back() { buf_[--n_] = 0; }
    void push_back(char c)
    {
        if (n_ < kCap) {
            buf_[n_++] = c;
            buf_[n_] = 0;
        }
    }
    void clear() { resize(0); }
    void resize(size_t n)
    {
        if (int(n) < n_) n_ = int(n);
        buf_[n_] = 0;
    }
    void prepend_one()  // after a carry out of the first digit
    {
        if (n_ == kCap) --n_;
        std::memmove(buf_ + 1, buf_, size_t(n_));
        buf_[0] = '1';
        buf_[++n_] = 0;
    }
    char& operator[](size_t i) { return buf_[i]; }
    char operator[](size_t i) const { return buf_[i]; }
    const char* c_str() const { return buf_; }

private:
    static constexpr int kCap = 30;
    char buf_[kCap + 1] = {};
    int n_ = 0;
};

struct Decimal {
    DigitBuf digits;
    int point = 0;
};

// Shortest round-trip digits, capped at 15 significant digits (half away
// from zero), the precision the run-time library keeps for a double.
Decimal ToDecimal(double v);
// Rounds to `decimals` places after the point, half away from zero.
void RoundDecimal(Decimal& d, int decimals);
// |v| rounded to `decimals` places, exactly as ToDecimal and RoundDecimal
// give it, made with one multiplication: false (leaving `d` alone) when a
// rounding boundary lies too close to the value to decide that way. The
// decimal text of v differs from v by less than 1e-14 of it (15
// significant digits at most, and the shortest text that reads back as
// v), so when the scaled value is farther than that from the nearest
// half, both round it to the same whole number.
bool QuickRoundedDecimal(double v, int decimals, Decimal& d);
// The same rounding as a whole number of the last place: |v| x 10^decimals
// rounded (1.005 with 2 decimals gives 101).
bool QuickRoundedWhole(double v, int decimals, uint64_t& n);
// Whether FormatFloat may take QuickRoundedDecimal (tests turn it off).
extern std::atomic<bool> g_quickRounding;

// Digit at place `pos` counted from the first digit of the integer part
// (0-based in a layout where the point sits after index point-1).
inline char DigitAt(const Decimal& d, long long idx)
{
    if (idx < 0 || idx >= (long long)d.digits.size()) return '0';
    return d.digits[size_t(idx)];
}

// The integer part's digits; empty when the value is below 1.
std::string IntegerDigits(const Decimal& d);

// A double as the run-time library's general format writes it (FloatToStr),
// with `dec` as the decimal separator.
QString GeneralFloat(double v, QChar dec);

}  // namespace rtl::detail
