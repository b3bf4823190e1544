// A number pattern of rtl::FormatFloat parsed once, for writers that format
// every amount of a long journal by the same pattern.
#pragma once

#include "model/rtl.h"

#include <QString>
#include <memory>
#include <string>

namespace rtl {

class NumberFormat {
public:
    explicit NumberFormat(const QString& pattern);

    // FormatFloat(pattern, v, fs).
    QString Format(double v, const FormatSettings& fs) const;
    // Appends the same text to `out`.
    void AppendTo(std::u16string& out, double v, const FormatSettings& fs) const;

private:
    struct Parsed;
    std::shared_ptr<const Parsed> parsed_;
};

}  // namespace rtl
