// The .xlsx package: XML name helpers, the package's open messages and
// the paths of its parts.
#include "formats/workbook/XlsxPackage.h"

#include <cstring>
#include <vector>

namespace workbook {
namespace xlsx {

// Returns what follows the last colon, so "x:sheet" gives "sheet". A name of zero or one character
// comes back unchanged.
const char* LocalName(const char* name)
{
    if (name[0] == 0 || name[1] == 0)
        return name;  // one letter: no prefix
    const char* local = name;
    for (const char* p = name; *p; ++p)
        if (*p == ':')
            local = p + 1;
    return local;
}

bool Is(const char* name, const char* local) { return std::strcmp(LocalName(name), local) == 0; }

// Scans the name and value pairs up to the null name. With prefixed only names with a colon match,
// compared after the last colon, so "r:id" matches "id"; without it only names with no colon
// match. Returns null when none matches.
const char* Attr(const char** atts, const char* local, bool prefixed)
{
    for (int i = 0; atts[i]; i += 2) {
        const char* colon = std::strrchr(atts[i], ':');
        if (prefixed != (colon != nullptr))
            continue;
        if (std::strcmp(colon ? colon + 1 : atts[i], local) == 0)
            return atts[i + 1];
    }
    return nullptr;
}

QString OpenError(zip_error_t& ze)
{
    const int code = zip_error_code_zip(&ze);
    // A non-zip file and an inconsistent archive share one message; other codes use libzip's text.
    return code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS ? ErrCorrupt(QStringLiteral("broken zip package"))
                                                         : ErrCorrupt(QString::fromUtf8(zip_error_strerror(&ze)));
}

// A target starting with / counts from the package root, others from baseDir. Empty and . segments
// drop out, and .. removes the previous segment but never goes above the root: "xl/" with
// "../media/a.png" gives "media/a.png".
std::string ResolveTarget(const std::string& baseDir, const std::string& target)
{
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : baseDir + target;
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets the segment after the last slash be read too.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string seg = path.substr(start, slash - start);
        if (seg == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// Keeps the slash: "xl/workbook.xml" gives "xl/", and a name without a slash gives an empty
// string.
std::string DirOf(const std::string& part)
{
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string RelsOf(const std::string& part)
{
    return DirOf(part) + "_rels/" + part.substr(DirOf(part).size()) + ".rels";
}

bool EndsWith(const std::string& s, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace xlsx
}  // namespace workbook
