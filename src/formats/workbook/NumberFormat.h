// A spreadsheet number format (built-in id or custom code) and the text it
// gives a cell value, the way the spreadsheet shows it: sections for
// positive, negative, zero and text values, conditions, digit placeholders,
// thousands separators and scaling, percent, scientific notation,
// fractions, literal text, and date and time codes over the 1900 or 1904
// date system. Separators and month names come from rtl::Settings().
#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace workbook {

// How AppendNumber showed a number.
enum class NumberShown : uint8_t {
    Itself,  // as the number it is, to the cent or finer
    Date,    // as a date or a time
    Other,   // otherwise (rounded, scaled, a percent, without its sign, ...): read the text to know
};

// The code of a built-in number format id, empty when the id has none.
// Id 14 is the system's short date and 22 that date with "h:mm".
QString BuiltinFormatCode(int id);

// The text of a number in the "General" format (at most 11 characters
// besides the sign; scientific notation beyond that).
void AppendGeneral(double v, QString& out);
// How the General format shows v: itself from 10^-4 up to 10^8 (eleven
// characters keep two decimals), else possibly rounded or with an exponent.
NumberShown GeneralShown(double v);
QString FormatGeneral(double v);
// The General text straight from a number's text in the file when it is a
// short canonical decimal (the common case); false when it is not.
bool AppendGeneralText(const char* begin, const char* end, QString& out);

class NumberFormat {
public:
    // Parses a format code; an empty code or "General" is the General format.
    explicit NumberFormat(const QString& code);
    ~NumberFormat();
    NumberFormat(const NumberFormat&) = delete;
    NumberFormat& operator=(const NumberFormat&) = delete;

    bool IsGeneral() const { return general_; }

    // Appends the text of a number; `date1904` picks the date system.
    NumberShown AppendNumber(double v, bool date1904, QString& out) const;
    QString FormatNumber(double v, bool date1904 = false) const;
    // Appends the text of a string cell (the text section when there is one).
    void AppendText(const QString& s, QString& out) const;

    struct Section;
private:
    bool general_ = true;
    std::vector<std::unique_ptr<Section>> sections_;
};

}  // namespace workbook
