// Fuzzes the sheet XML inside a valid package: the input is split at the
// first NUL byte into the sheet part and the shared strings part, both
// stored uncompressed, so the fuzzer reaches the XML handlers directly.
#include "formats/workbook/Workbook.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a zip archive in memory from name and content pairs, each stored uncompressed, and
// returns its bytes.
QByteArray Package(const std::vector<std::pair<const char*, std::string>>& parts)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    // Keeping the source lets it outlive zip_close, so the finished archive can be read back from
    // it below.
    zip_source_keep(src);
    for (const auto& [name, content] : parts) {
        // libzip is handed the copy with the free flag set and frees it itself; empty content
        // passes a null buffer of length 0.
        void* copy = content.empty() ? nullptr : std::malloc(content.size());
        if (copy)
            std::memcpy(copy, content.data(), content.size());
        zip_source_t* s = zip_source_buffer(z, copy, content.size(), 1);
        zip_int64_t i = zip_file_add(z, name, s, ZIP_FL_OVERWRITE);
        // Stored without compression, so the reader gets the XML bytes as written.
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    zip_close(z);
    QByteArray out;
    zip_stat_t st;
    // After the close the buffer source holds the whole archive; its size sizes the output.
    zip_source_stat(src, &st);
    zip_source_open(src);
    out.resize(qsizetype(st.size));
    zip_source_read(src, out.data(), st.size);
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&ze);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The output is capped at 1 << 24 = 16,777,216 characters.
    WorkbookLimitsForTests().MaxOutputChars = 1 << 24;
    std::string in(reinterpret_cast<const char*>(data), size);
    // Without a NUL the whole input is the sheet and the shared strings are an empty <sst/>; with
    // a NUL at byte 5, bytes 0 to 4 are the sheet and the rest after the NUL the strings.
    size_t nul = in.find('\0');
    std::string sheet = in.substr(0, nul);
    std::string strings = nul == std::string::npos ? std::string("<sst/>") : in.substr(nul + 1);
    // Fixed parts lead from the package to one sheet named S, with styles holding custom format
    // 164 (yyyy-mm-dd) and four cell styles for the sheet's cells to point at.
    QByteArray bytes = Package({
        {"_rels/.rels",
         "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/styles.xml",
         "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
         "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/><xf numFmtId=\"12\"/>"
         "</cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", strings},
    });
    QString text, error;
    WorkbookExportBytes(bytes, u',', text, error);
    return 0;
}
