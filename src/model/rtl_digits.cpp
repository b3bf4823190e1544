// Run-time helpers, decimal digits of doubles: see rtl.h.
#include "model/rtl.h"
#include "model/rtl_internal.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace rtl {

using namespace detail;

namespace {

// Keeps the first `k` digits (k < size), rounding half away from zero on
// the next one, and drops trailing zeros.
void KeepDigits(Decimal& d, size_t k)
{
    const bool up = d.digits[k] >= '5';
    d.digits.resize(k);
    if (up) {
        long long i = (long long)k - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.prepend_one();
            d.point++;
        } else {
            d.digits[size_t(i)]++;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

}  // namespace

// Shortest round-trip digits, capped at 15 significant digits (half away
// from zero), the precision the run-time library keeps for a double.
Decimal detail::ToDecimal(double v)
{
    Decimal d;
    v = std::fabs(v);
    if (v == 0 || !std::isfinite(v)) return d;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
    *res.ptr = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    d.point = exp + 1;
    // strip leading zeros (none expected) and trailing zeros
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.size() > 15) KeepDigits(d, 15);
    return d;
}

// Rounds to `decimals` places after the point, half away from zero.
void detail::RoundDecimal(Decimal& d, int decimals)
{
    if (d.digits.empty()) return;
    const long long k = (long long)d.point + decimals;  // digits kept
    if (k >= (long long)d.digits.size()) return;
    if (k < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    KeepDigits(d, size_t(k));
    if (d.digits.empty()) d.point = 0;
}

std::atomic<bool> detail::g_quickRounding{true};

bool detail::QuickRoundedWhole(double v, int decimals, uint64_t& n)
{
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (decimals < 0 || decimals > 8) return false;
    const double x = std::fabs(v) * kScale[decimals];
    if (!(x < 1e15)) return false;  // beyond exact whole numbers here; NaN too
    const double whole = std::floor(x);
    const double frac = x - whole;  // exact
    if (std::fabs(frac - 0.5) <= 1e-14 * x) return false;
    n = uint64_t(whole) + (frac > 0.5 ? 1 : 0);
    return true;
}

bool detail::QuickRoundedDecimal(double v, int decimals, Decimal& d)
{
    uint64_t n = 0;
    if (!QuickRoundedWhole(v, decimals, n)) return false;
    d = Decimal();
    if (n == 0) return true;
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    const int len = int(res.ptr - buf);
    int kept = len;
    while (buf[kept - 1] == '0') --kept;
    for (int i = 0; i < kept; ++i) d.digits.push_back(buf[i]);
    d.point = len - decimals;
    return true;
}

std::string detail::IntegerDigits(const Decimal& d)
{
    std::string r;
    for (long long i = 0; i < d.point; ++i) r.push_back(DigitAt(d, i));
    return r;  // empty when the value is below 1
}

QString FloatToStr(double v) { return GeneralFloat(v, Settings().DecimalSeparator); }

QString detail::GeneralFloat(double v, QChar dec)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    Decimal d = ToDecimal(v);
    if (d.digits.empty()) return QStringLiteral("0");
    QString r;
    if (v < 0) r += u'-';
    const double a = std::fabs(v);
    if (d.point <= 15 && a >= 0.00001) {
        if (d.point <= 0) {
            r += u'0';
            r += dec;
            for (int i = d.point; i < 0; ++i) r += u'0';
            r += QString::fromLatin1(d.digits.c_str());
        } else {
            r += QString::fromLatin1(IntegerDigits(d).c_str());
            if ((long long)d.digits.size() > d.point) {
                r += dec;
                r += QString::fromLatin1(d.digits.c_str() + d.point);
            }
        }
    } else {
        r += QChar(d.digits[0]);
        if (d.digits.size() > 1) {
            r += dec;
            r += QString::fromLatin1(d.digits.c_str() + 1);
        }
        r += u'E';
        r += QString::number(d.point - 1);
    }
    return r;
}

}  // namespace rtl
