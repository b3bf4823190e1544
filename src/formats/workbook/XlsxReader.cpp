// Reader of .xlsx and .xlsm packages: libzip for the container, expat for
// the XML parts. The sheet and the shared strings are streamed; no part is
// inflated beyond its limit and XML with a document type declaration is
// refused, so that entity expansion cannot happen.
#include "formats/workbook/NumberFormat.h"
#include "formats/workbook/WorkbookInternal.h"
#include "formats/workbook/XlsxPackage.h"
#include "formats/workbook/XlsxSheet.h"

#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace workbook {

using namespace xlsx;

namespace {

// ------------------------------------------------------------- handlers

struct Relationship {
    // Type URI and target as the relationships part writes them; ResolveTarget turns the target
    // into a part path later.
    std::string type, target;
};

// Relationships without a Target or with TargetMode External are skipped. byId keeps the last
// entry for a repeated Id, while `all` keeps every entry that was not skipped, in document order,
// with or without an Id.
class RelsHandler : public XmlHandler {
public:
    std::map<std::string, Relationship> byId;
    std::vector<Relationship> all;

protected:
    void Start(const char* name, const char** atts) override
    {
        if (!Is(name, "Relationship"))
            return;
        const char* id = Attr(atts, "Id");
        const char* type = Attr(atts, "Type");
        const char* target = Attr(atts, "Target");
        const char* mode = Attr(atts, "TargetMode");
        if (!target || (mode && std::strcmp(mode, "External") == 0))
            return;
        Relationship r{type ? type : "", target};
        if (id)
            byId[id] = r;
        all.push_back(r);
    }
};

// sheetRels, sheetNames and sheetHidden get one entry per sheet element, in order, so one index
// picks the same sheet in all three.
class WorkbookHandler : public XmlHandler {
public:
    bool date1904 = false;
    int activeTab = 0;
    bool sawWorkbook = false;
    bool fullCalcOnLoad = false;  // the stored formula results are to be calculated again
    std::vector<std::string> sheetRels;
    std::vector<QString> sheetNames;
    std::vector<bool> sheetHidden;  // the state "hidden" or "veryHidden"

protected:
    void Start(const char* name, const char** atts) override
    {
        const char* local = LocalName(name);
        if (std::strcmp(local, "workbook") == 0) {
            sawWorkbook = true;
        } else if (std::strcmp(local, "workbookPr") == 0) {
            // Only "1" and "true" count as set, and a later workbookPr overwrites the value.
            const char* d = Attr(atts, "date1904");
            date1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
        } else if (std::strcmp(local, "workbookView") == 0 && !sawView_) {
            sawView_ = true;
            if (const char* t = Attr(atts, "activeTab"))
                std::from_chars(t, t + std::strlen(t), activeTab);
        } else if (std::strcmp(local, "sheet") == 0) {
            // The namespaced id (r:id) is stored as an empty string when missing, so the three
            // lists stay aligned.
            const char* id = Attr(atts, "id", true);
            sheetRels.push_back(id ? id : "");
            const char* name = Attr(atts, "name");
            sheetNames.push_back(name ? QString::fromUtf8(name) : QString());
            const char* state = Attr(atts, "state");
            sheetHidden.push_back(state && (std::strcmp(state, "hidden") == 0 || std::strcmp(state, "veryHidden") == 0));
        } else if (std::strcmp(local, "calcPr") == 0) {
            const char* full = Attr(atts, "fullCalcOnLoad");
            fullCalcOnLoad = full && (std::strcmp(full, "1") == 0 || std::strcmp(full, "true") == 0);
        }
    }

private:
    bool sawView_ = false;
};

// numFmt elements give custom format codes by id. Each xf inside cellXfs gives, by its position,
// the number format id of that cell style.
class StylesHandler : public XmlHandler {
public:
    std::unordered_map<int, QString> customFormats;
    std::vector<int> xfFormat;  // cellXfs index -> number format id

protected:
    void Start(const char* name, const char** atts) override
    {
        const char* local = LocalName(name);
        if (std::strcmp(local, "numFmt") == 0) {
            const char* id = Attr(atts, "numFmtId");
            const char* code = Attr(atts, "formatCode");
            int v = 0;
            // A numFmtId that does not parse as an integer drops that numFmt.
            if (id && code && std::from_chars(id, id + std::strlen(id), v).ec == std::errc())
                customFormats[v] = QString::fromUtf8(code);
        } else if (std::strcmp(local, "cellXfs") == 0) {
            inCellXfs_ = true;
        } else if (inCellXfs_ && std::strcmp(local, "xf") == 0) {
            int v = 0;
            // A missing numFmtId leaves 0.
            if (const char* id = Attr(atts, "numFmtId"))
                std::from_chars(id, id + std::strlen(id), v);
            // At most a million entries are kept, and later xf elements are dropped.
            if (xfFormat.size() < 1000000)
                xfFormat.push_back(v);
        }
    }
    void End(const char* name) override
    {
        if (Is(name, "cellXfs"))
            inCellXfs_ = false;
    }

private:
    bool inCellXfs_ = false;
};

// Yields one string per si: the joined text of every t inside it, except t within rPh. A cap on
// total size stops the parse through Fail.
class SharedStringsHandler : public XmlHandler {
public:
    explicit SharedStringsHandler(uint64_t maxChars) : maxChars_(maxChars) {}
    std::vector<QString> strings;

protected:
    void Start(const char* name, const char** atts) override
    {
        (void)atts;
        const char* local = LocalName(name);
        if (std::strcmp(local, "si") == 0) {
            inSi_ = true;
            text_.clear();
        } else if (std::strcmp(local, "rPh") == 0) {
            // A counter rather than a flag, so nested rPh elements end only at the matching close.
            ++inPhonetic_;
        } else if (std::strcmp(local, "t") == 0 && inSi_ && inPhonetic_ == 0) {
            inT_ = true;
        }
    }
    void End(const char* name) override
    {
        const char* local = LocalName(name);
        if (std::strcmp(local, "t") == 0) {
            inT_ = false;
        } else if (std::strcmp(local, "rPh") == 0) {
            if (inPhonetic_ > 0)
                --inPhonetic_;
        } else if (std::strcmp(local, "si") == 0) {
            inSi_ = false;
            QString s = DecodeEscapes(QString::fromUtf8(text_.data(), qsizetype(text_.size())));
            // Each string costs its length plus 8: three 10-character strings count 54 against
            // maxChars_.
            chars_ += uint64_t(s.size()) + 8;
            if (chars_ > maxChars_) {
                Fail(QStringLiteral("The shared strings of the workbook are too large to read."));
                return;
            }
            strings.push_back(std::move(s));
        }
    }
    void Text(const char* s, int len) override
    {
        // expat may hand one text over in several calls, so the pieces are appended.
        if (inT_)
            text_.append(s, size_t(len));
    }

private:
    uint64_t maxChars_;
    uint64_t chars_ = 0;
    bool inSi_ = false, inT_ = false;
    int inPhonetic_ = 0;
    std::string text_;
};
}  // namespace

// Opens from bytes when path is empty, else from the file. Finds the workbook part, its active
// worksheet, the styles and the shared strings, then streams the sheet into writer. Stops with
// error set at the first failure.
bool ReadXlsx(const QByteArray& bytes, const QString& path, SheetWriter& writer, QString& error)
{
    const WorkbookLimits& limits = WorkbookLimitsForTests();
    Package pkg;
    if (path.isEmpty() ? !pkg.Open(bytes, error) : !pkg.OpenFile(path, error))
        return false;

    // The workbook part, from the package relationships.
    std::string workbookPart;
    // The first relationship whose type ends in /officeDocument names the workbook, resolved from
    // the package root. Without one, xl/workbook.xml is tried.
    if (pkg.Has("_rels/.rels")) {
        RelsHandler rels;
        if (!pkg.Parse("_rels/.rels", limits.MaxSmallPartSize, rels, error))
            return false;
        for (const auto& r : rels.all)
            if (EndsWith(r.type, "/officeDocument")) {
                workbookPart = ResolveTarget("", r.target);
                break;
            }
    }
    if (workbookPart.empty() && pkg.Has("xl/workbook.xml"))
        workbookPart = "xl/workbook.xml";
    if (workbookPart.empty() || !pkg.Has(workbookPart)) {
        error = ErrNotWorkbook();
        return false;
    }
    // A .bin workbook part is the binary form, which is refused here.
    if (EndsWith(workbookPart, ".bin")) {
        error = QStringLiteral("Binary workbooks (.xlsb) cannot be read; save the workbook as .xlsx.");
        return false;
    }
    WorkbookHandler wb;
    if (!pkg.Parse(workbookPart, limits.MaxSmallPartSize, wb, error))
        return false;
    if (!wb.sawWorkbook) {
        error = ErrNotWorkbook();
        return false;
    }
    if (wb.sheetRels.empty()) {
        error = ErrCorrupt(QStringLiteral("the workbook has no sheets"));
        return false;
    }

    const std::string dir = DirOf(workbookPart);
    RelsHandler wbRels;
    const std::string relsPart = RelsOf(workbookPart);
    if (!pkg.Has(relsPart)) {
        error = ErrCorrupt(QStringLiteral("part %1 missing").arg(QString::fromStdString(relsPart)));
        return false;
    }
    if (!pkg.Parse(relsPart, limits.MaxSmallPartSize, wbRels, error))
        return false;

    // An activeTab out of range falls back to the first sheet: 5 with 3 sheets gives 0.
    size_t active = wb.activeTab >= 0 && size_t(wb.activeTab) < wb.sheetRels.size() ? size_t(wb.activeTab) : 0;
    // The sheet's r:id must name a relationship of the workbook part.
    auto it = wbRels.byId.find(wb.sheetRels[active]);
    if (it == wbRels.byId.end()) {
        error = ErrCorrupt(QStringLiteral("the active sheet is missing"));
        return false;
    }
    if (!EndsWith(it->second.type, "/worksheet")) {
        error = QStringLiteral("The active sheet of the workbook is not a worksheet (a chart or dialog sheet).");
        return false;
    }
    const std::string sheetPart = ResolveTarget(dir, it->second.target);

    // Styles: number format per cell style.
    std::vector<std::unique_ptr<NumberFormat>> formats;
    // formats owns one NumberFormat per distinct format id, and xfFormats holds a pointer into it
    // for each cellXfs index. So formats must outlive the export below.
    std::vector<const NumberFormat*> xfFormats;
    std::string stylesPart, stringsPart;
    for (const auto& r : wbRels.all) {
        if (EndsWith(r.type, "/styles"))
            stylesPart = ResolveTarget(dir, r.target);
        else if (EndsWith(r.type, "/sharedStrings"))
            stringsPart = ResolveTarget(dir, r.target);
    }
    if (!stylesPart.empty() && pkg.Has(stylesPart)) {
        StylesHandler styles;
        if (!pkg.Parse(stylesPart, limits.MaxSmallPartSize, styles, error))
            return false;
        // Cell styles that share a format id share one NumberFormat. A custom code wins over the
        // built-in code for the same id.
        std::unordered_map<int, const NumberFormat*> byId;
        for (int id : styles.xfFormat) {
            auto f = byId.find(id);
            if (f == byId.end()) {
                auto c = styles.customFormats.find(id);
                QString code = c != styles.customFormats.end() ? c->second : BuiltinFormatCode(id);
                formats.push_back(std::make_unique<NumberFormat>(code));
                f = byId.emplace(id, formats.back().get()).first;
            }
            xfFormats.push_back(f->second);
        }
    }

    std::vector<QString> strings;
    if (!stringsPart.empty() && pkg.Has(stringsPart)) {
        SharedStringsHandler ss(limits.MaxSharedStringChars);
        // The shared strings get the larger MaxPartSize byte limit, with the handler applying the
        // character limit.
        if (!pkg.Parse(stringsPart, limits.MaxPartSize, ss, error))
            return false;
        strings = std::move(ss.strings);
    }

    const SheetStyles styles{strings, xfFormats, wb.date1904};
    // active is in range of both vectors, since each has one entry per sheet.
    writer.SetSheet(wb.sheetNames[active], wb.sheetHidden[active]);
    writer.SetResultsStale(wb.fullCalcOnLoad);
    // A sheet's text takes about a character for every four bytes of its XML
    // (room for more than 64 million characters is made as the text grows).
    writer.Expect(std::min<uint64_t>(pkg.Size(sheetPart) / 4, uint64_t(64) << 20));
    bool unsupported = false;
    // The first pass is made with true. A second pass, with false, runs only when this one fails
    // and marks the sheet unsupported.
    const bool ok = ExportSheet(pkg, sheetPart, limits.MaxPartSize, styles, writer, true, unsupported, error);
    if (ok || !unsupported)
        return ok;
    // The sheet is not plain XML: read it again with expat.
    writer.Restart();
    return ExportSheet(pkg, sheetPart, limits.MaxPartSize, styles, writer, false, unsupported, error);
}

}  // namespace workbook
