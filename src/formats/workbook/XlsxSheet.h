// Streaming of an .xlsx sheet part into the sheet writer.
#pragma once

#include "formats/workbook/XlsxPackage.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace workbook {

class NumberFormat;

namespace xlsx {

// What the cells of a sheet are written with: the shared strings, the
// number format of each cell style and the date system.
struct SheetStyles {
    const std::vector<QString>& strings;
    const std::vector<const NumberFormat*>& xfFormats;
    bool date1904;
};

// Streams the sheet part through three threads: one inflates, one parses
// the XML into cell events, this one formats the cells. With `plain` the
// XML is read by the plain XML reader; `unsupported` then tells that it met
// XML it does not read, and the part must be read again with expat.
bool ExportSheet(const Package& pkg, const std::string& part, uint64_t limit, const SheetStyles& styles,
                 SheetWriter& writer, bool plain, bool& unsupported, QString& error);

}  // namespace xlsx
}  // namespace workbook
