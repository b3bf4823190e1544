// What the parts of the number-format code share: the tokens a format
// section is parsed into and the section itself.
#pragma once

#include "formats/workbook/NumberFormat.h"

#include <QString>
#include <utility>
#include <vector>

namespace workbook {
namespace number_format {

enum class Tk {
    Literal,
    Digit0,
    DigitHash,
    DigitQ,
    Point,
    Comma,
    Percent,
    Exp,
    Slash,
    At,
    General,
    Year2,
    Year4,
    Month,
    Month2,
    MonthShort,
    MonthLong,
    MonthLetter,
    Day,
    Day2,
    DayShort,
    DayLong,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    SubSec,
    AmPm,
    ElapsedH,
    ElapsedM,
    ElapsedS,
};

struct Token {
    Token(Tk k, QString t = QString(), int count = 0) : kind(k), text(std::move(t)), n(count) {}
    Tk kind;
    QString text;  // literal text; for AmPm the two markers "AM|PM"
    int n = 0;     // Exp: 1 when "+"; SubSec: digits; elapsed: width
    bool grouping = false;  // Comma: a thousands separator
    bool scaling = false;   // Comma: divides by 1000
};

inline bool IsDigitToken(Tk k) { return k == Tk::Digit0 || k == Tk::DigitHash || k == Tk::DigitQ; }

inline bool IsDateToken(Tk k)
{
    return k >= Tk::Year2 && k <= Tk::ElapsedS;
}

}  // namespace number_format

struct NumberFormat::Section {
    using Tk = number_format::Tk;
    using Token = number_format::Token;

    std::vector<Token> tokens;
    bool hasCondition = false;
    int condOp = 0;  // 1 <, 2 <=, 3 >, 4 >=, 5 =, 6 <>
    double condValue = 0;
    bool isDate = false;
    bool hasDigits = false;
    bool hasAt = false;
    bool hasGeneral = false;
    bool hasAmPm = false;
    int subSecDigits = 0;
    int percent = 0;
    int scale = 0;
    bool grouping = false;
    int expIndex = -1;
    int slashIndex = -1;
    // A number section that shows a number as itself to this many
    // decimals (no percent, scaling, exponent, fraction or literal that
    // reads as part of an amount); -1 otherwise.
    int plainDecimals = -1;

    bool Matches(double v) const
    {
        switch (condOp) {
        case 1: return v < condValue;
        case 2: return v <= condValue;
        case 3: return v > condValue;
        case 4: return v >= condValue;
        case 5: return v == condValue;
        case 6: return v != condValue;
        default: return true;
        }
    }

    void Parse(const QString& code);
    void Analyse();
    void RenderNumber(double x, QString& out) const;
    void RenderPlain(double x, int first, int last, QString& out) const;
    void RenderScientific(double x, QString& out) const;
    void RenderFraction(double x, QString& out) const;
    void RenderDate(double v, bool date1904, QString& out) const;
    void RenderText(const QString& s, QString& out) const;
};

}  // namespace workbook
