#include "formats/CentsTotal.h"

#include "model/rtl.h"

#include <algorithm>
#include <cmath>

namespace {

using TLimbs = std::vector<uint32_t>;

void Trim(TLimbs& n)
{
    while (!n.empty() && n.back() == 0) n.pop_back();
}

// n += v << (32 * shiftLimbs + shiftBits)
void AddShifted(TLimbs& n, unsigned __int128 v, std::size_t shift)
{
    std::size_t limb = shift / 32;
    const unsigned bits = unsigned(shift % 32);
    // v shifted by `bits` fits in 160 bits: five limbs and a carry.
    uint32_t parts[5] = {};
    unsigned __int128 low = v << bits;
    const uint32_t top = bits ? uint32_t(v >> (128 - bits)) : 0;
    for (uint32_t& p : parts) {
        p = uint32_t(low);
        low >>= 32;
    }
    parts[4] = top;
    uint64_t carry = 0;
    for (std::size_t k = 0; k < 5 || carry; ++k, ++limb) {
        if (n.size() <= limb) n.resize(limb + 1, 0);
        const uint64_t sum = uint64_t(n[limb]) + (k < 5 ? parts[k] : 0) + carry;
        n[limb] = uint32_t(sum);
        carry = sum >> 32;
    }
    Trim(n);
}

TLimbs FromU128(unsigned __int128 v)
{
    TLimbs n;
    AddShifted(n, v, 0);
    return n;
}

int Compare(const TLimbs& a, const TLimbs& b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t k = a.size(); k-- > 0;)
        if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
    return 0;
}

// a - b for a >= b.
TLimbs Subtract(const TLimbs& a, const TLimbs& b)
{
    TLimbs r(a.size(), 0);
    int64_t borrow = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        int64_t d = int64_t(a[k]) - (k < b.size() ? int64_t(b[k]) : 0) - borrow;
        borrow = d < 0 ? 1 : 0;
        if (d < 0) d += int64_t(1) << 32;
        r[k] = uint32_t(d);
    }
    Trim(r);
    return r;
}

// The decimal digits of n ("0" for zero).
QString Decimal(TLimbs n)
{
    QString digits;
    while (!n.empty()) {
        // Divide by 10^9, most significant limb first.
        uint64_t rest = 0;
        for (std::size_t k = n.size(); k-- > 0;) {
            const uint64_t cur = (rest << 32) | n[k];
            n[k] = uint32_t(cur / 1000000000u);
            rest = cur % 1000000000u;
        }
        Trim(n);
        QString chunk = QString::number(rest);
        if (!n.empty()) chunk = QString(9 - chunk.size(), u'0') + chunk;
        digits.prepend(chunk);
    }
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

}  // namespace

void TCentsTotal::Add(double amount)
{
    if (!std::isfinite(amount)) return;
    const double cents = std::nearbyint(std::fabs(amount) * 100.0);
    if (!std::isfinite(cents)) {
        // |amount| * 100 is past the largest double: the cents of a value
        // this large are the value's own whole number times 100.
        int exponent = 0;
        const double mantissa = std::frexp(std::fabs(amount), &exponent);  // in [0.5, 1)
        const auto m = uint64_t(std::ldexp(mantissa, 53));
        AddShifted(FHigh, (unsigned __int128)m * 100u, std::size_t(exponent - 53));
        return;
    }
    if (cents < 18446744073709551616.0) {  // 2^64
        FLow += uint64_t(cents);
        return;
    }
    // A whole number of 2^64 or more: its 53-bit mantissa, shifted.
    int exponent = 0;
    const double mantissa = std::frexp(cents, &exponent);
    const auto m = uint64_t(std::ldexp(mantissa, 53));
    AddShifted(FHigh, m, std::size_t(exponent - 53));
}

void TCentsTotal::Clear()
{
    FLow = 0;
    FHigh.clear();
}

TCentsTotal::TDifference TCentsTotal::Difference(const TCentsTotal& a, const TCentsTotal& b)
{
    TDifference d;
    if (a.FHigh.empty() && b.FHigh.empty()) {
        d.FNegative = a.FLow < b.FLow;
        d.FSmall = d.FNegative ? b.FLow - a.FLow : a.FLow - b.FLow;
        return d;
    }
    TLimbs x = a.FHigh, y = b.FHigh;
    AddShifted(x, a.FLow, 0);
    AddShifted(y, b.FLow, 0);
    const int c = Compare(x, y);
    d.FNegative = c < 0;
    TLimbs m = c < 0 ? Subtract(y, x) : Subtract(x, y);
    if (m.size() <= 4) {
        for (std::size_t k = m.size(); k-- > 0;) d.FSmall = (d.FSmall << 32) | m[k];
    } else {
        d.FLarge = std::move(m);
    }
    return d;
}

bool TCentsTotal::TDifference::MoreThanOneCent() const
{
    return !FLarge.empty() || FSmall > 1;
}

QString TCentsTotal::TDifference::Text() const
{
    // Within the doubles' whole numbers the number format writes it, as it
    // writes every other amount.
    if (FLarge.empty() && FSmall < (uint64_t(1) << 53)) {
        const double units = double(uint64_t(FSmall)) / 100.0;
        return rtl::FormatFloat(QStringLiteral(",0.00;-,0.00"), FNegative ? -units : units);
    }
    // Past them, digit by digit: thousands separators, two decimals.
    const rtl::FormatSettings& fs = rtl::Settings();
    const QString digits = Decimal(FLarge.empty() ? FromU128(FSmall) : FLarge);
    const qsizetype whole = digits.size() - 2;  // more than 15 digits here
    QString out;
    if (FNegative) out += u'-';
    for (qsizetype k = 0; k < whole; ++k) {
        if (k > 0 && (whole - k) % 3 == 0) out += fs.ThousandSeparator;
        out += digits.at(k);
    }
    out += fs.DecimalSeparator;
    out += QStringView(digits).mid(whole);
    return out;
}
