// Reads amounts written the way banks and spreadsheets write them:
// 1,234.56, 1.234,56, 1 234,56, (1,234.56), 1234.56-, 100 DR, $1,234.56,
// USD 12.50, 1'234.50, "7,00 Ft", "kr. 99", "(₹1,234.50)" and damaged forms
// of currency signs. The minus signs, thousands separators and currency
// signs of every locale are those of AmountSigns.h: the minus sign of
// typesetting (U+2212), the small and full-width hyphen-minus and the
// hyphens and dashes written in its place read as "-" in every form, and a
// dash right after the last separator ends a whole amount ("12.–" is 12).
#pragma once

#include "model/AmountSigns.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>

// What a reading found besides the value.
struct TAmountReading {
    bool PastLimit = false;  // the text read as a number greater than MaxAmount
    bool LeftOut = false;    // characters other than decoration were left out ("x3", "--3.00")
};

// Groups class operations and process-wide settings; never instantiated.
class TAmountHelper {
public:
    TAmountHelper() = delete;

    // Largest amount accepted, and the longest text looked at.
    static constexpr double MaxAmount = 999999999999.99;
    static constexpr int MaxAmountLength = 120;

    // Reads `sValue` as an amount into `d`. With `keepalphas` False, letters
    // and stray characters at both ends are dropped first; with True they
    // make the conversion fail. False when the text is not an amount (`d`
    // is then 0, except for the too-long and two-decimal-point exits, which
    // leave it untouched). `how` (may be null) tells whether the text read
    // as a number greater than MaxAmount and, for a text that reads,
    // whether anything but decoration was left out: spaces, separators,
    // currency signs and codes, debit and credit markers and one sign.
    static bool TryConvertAmount(const QString& sValue, double& d, bool keepalphas, TAmountReading* how = nullptr);
    // The amount of `s`, 0 when it is not one.
    static double ConvertAmount(const QString& s);
    // True when `s` is an amount as it stands (no stray letters allowed).
    static bool isThisAmount(const QString& s);
    // True for a text that is only a dash (one "-", or a minus sign the
    // reader takes as one) with spaces and at most one currency sign or
    // code around it ("-", "$ -", " $-   ", "CHF -", "-   kr", "R$ -",
    // "- zł"). Spreadsheets' accounting formats show 0 so, and ledgers
    // write an empty side so.
    // The amount readers do not take it (a column guess must not count it
    // as an amount); an amount cell that holds it counts as 0 without a
    // word, as an empty one does.
    static bool IsDashForZero(QStringView s);
    // False for a text that no rule of the reader can take for an amount:
    // one without a digit 0-9 (none of the rules brings one in). A column
    // of words costs a look at each character, not the whole clean-up.
    static bool MayBeAmount(QStringView s)
    {
        for (QChar c : s)
            if (c.unicode() >= u'0' && c.unicode() <= u'9')
                return true;
        return false;
    }
    // True for a long number a spreadsheet wrote in exponent form
    // (1.23457E+15): it holds an "E" and reads, with the system's number
    // format, as more than MaxAmount.
    static bool isThisEAmount(const QString& s);
    // Rewrites an amount text: signs from parentheses, suffixes (DR, D, OD,
    // DB) and trailing dashes; currency signs and codes removed; a decimal
    // comma before the last two digits turned into a dot.
    static QString AmountCleanup(const QString& sAmount);

    // True for a minus sign the reader takes as "-".
    static bool IsMinusSign(QChar c) { return amount_signs::IsMinusSign(c.unicode()); }

    // True when two amounts are written alike to the cent: a workbook cell
    // read as its text shows it is told only when they are not.
    static bool SameToTheCent(double a, double b);

    // A number format with `Decimals` decimals (at most 13), with thousands
    // separators when asked: 2, true gives ",0.00;-,0.00".
    static QString PrepareAmountFormat(uint8_t Decimals, bool Thousands);
    // `s` + ";-" + `s` when `s` holds no ";", else `s`.
    static QString NormalizeAmountFormat(const QString& s);

    // The currency codes (176 three-letter codes, duplicates kept), made on
    // first use; owned here.
    static const QStringList& Currencies();
    // Replaces the content of `list` with the currency codes.
    static void FillCurrencies(QStringList& list);

    // The decimal separator amounts are known to use ("." or ","); empty
    // decides per text.
    static void SetDecimalSeparator(const QString& decimal);
    // Debit/credit marker mode; only the value 1 changes AmountCleanup.
    static void SetDRCRTogether(uint8_t value);
    static void SetCROnly();
    static void SetDROnly();

    // Puts the process-wide amount settings back to their start values.
    static void ResetForTests();
    // Switches off the shortcut for plain numbers, so that tests can check
    // that it gives what the full rules give.
    static void UseFastPathsForTests(bool on);

private:
    // AmountCleanup of a prepared text without its currency signs
    // (amount_signs::Prepared, WithoutCurrencySigns).
    static QString Cleanup(const QString& amount);

    static inline QString FDecimalSeparator;
    static inline uint8_t FDRCRMode = 0;
    static inline bool FUseFastPaths = true;
};
