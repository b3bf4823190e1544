// What an amount text may carry besides its digits, in one place: the
// minus signs, the thousands separators of every locale, the marks of
// writing direction, the debit and credit markers, and the signs and codes
// of currencies. The currency signs come from Qt's locale data (every
// locale's currencySymbol()), with the currency codes and a few older
// forms that the data no longer holds ("S/.", "Fr.", "lei", "din.",
// "руб."). The table is made at first use and only read after that.
//
// The amount reader prepares a text with these (Prepared), takes the
// currency signs off both ends of its number (WithoutCurrencySigns), and
// asks whether the rest holds more than an amount (HoldsMoreThanAnAmount);
// the dash for zero and the number-format check of workbooks use the same
// lists.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace amount_signs {

// The minus signs read as "-": the hyphen-minus, the minus sign of
// typesetting, the small and the full-width hyphen-minus, and the hyphens
// and dashes that word processors and spreadsheets put in its place
// (hyphen, non-breaking hyphen, figure dash, en dash, em dash, horizontal
// bar, small em dash).
inline constexpr char16_t kMinusSigns[] = {u'-',      u'\u2212', u'\uFE63', u'\uFF0D', u'\u2010', u'\u2011',
                                           u'\u2012', u'\u2013', u'\u2014', u'\u2015', u'\uFE58'};

constexpr bool IsMinusSign(char16_t c)
{
    if (c == u'-') return true;
    if (c < u'\u2010') return false;
    for (char16_t m : kMinusSigns)
        if (c == m) return true;
    return false;
}

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// `s` made ready for the amount rules: each minus sign written "-", each
// thousands separator of a locale that is a space written as the no-break
// space (U+202F, U+2009, U+2007, ...) and each other one as "'" (U+2019,
// U+02BC, ...), the marks of writing direction dropped (U+200E, U+200F,
// U+061C), and a dash that ends a whole amount right after its last
// separator ("12.–", "1.234,-") written as two zeros. `s` itself when
// nothing changes.
QString Prepared(const QString& s);

// A prepared text without the currency signs and codes that stand before
// or after its number, with or without a space, inside or outside its
// sign or parentheses ("-kr1,234.50", "₹(7.00)", "(7.00) lei", "kr. 99"),
// trimmed; `s` itself when it has none. A single letter counts only where
// a locale writes it, and a sign that reads as a debit or credit marker
// after the number counts there only in a spelling of its own ("Db", not
// "DB").
QString WithoutCurrencySigns(const QString& s);

// True when a prepared text, its currency signs taken off, holds anything
// but digits, spaces, the thousands and decimal separators, debit and
// credit markers (DR, CR, D, C, OD, DB, KT, H), a backslash written for
// the yen sign, and one sign: a minus, a "+" or a pair of parentheses.
bool HoldsMoreThanAnAmount(QStringView s);

// True for a text that is only a dash (one minus sign) with spaces and at
// most one currency sign or code around it ("-", "$ -", "CHF -", "-   kr").
// Texts longer than the amount reader reads are none.
bool IsDashForZero(QStringView s);

// The currency codes (176 three-letter codes, duplicates kept), in the
// order the clean-up removes them.
const QStringList& CurrencyCodes();

}  // namespace amount_signs
