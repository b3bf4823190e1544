// Totals of journal amounts in whole cents, exact for every finite amount
// (the amount reader gives negative values of any size, whose debit or
// credit is their absolute value), and the difference of two totals as
// the balance check shows it.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class TCentsTotal {
public:
    // Adds |amount| rounded to whole cents (halves to even); a value that
    // is not finite adds nothing.
    void Add(double amount);
    void Clear();

    // The difference a - b in whole cents, exact.
    class TDifference {
    public:
        // True when |a - b| is more than one cent.
        bool MoreThanOneCent() const;
        // The difference in currency units as the pattern ",0.00;-,0.00"
        // writes it with the process-wide number format.
        QString Text() const;

    private:
        friend class TCentsTotal;
        bool FNegative = false;
        unsigned __int128 FSmall = 0;  // the magnitude while it fits here
        std::vector<uint32_t> FLarge;  // else: little-endian 32-bit limbs
    };
    static TDifference Difference(const TCentsTotal& a, const TCentsTotal& b);

private:
    // Terms below 2^64 cents (every amount below about 1.8e17) add into 128
    // bits, which no count of lines can overflow; larger terms into a wide
    // number of their own.
    unsigned __int128 FLow = 0;
    std::vector<uint32_t> FHigh;  // little-endian 32-bit limbs
};
