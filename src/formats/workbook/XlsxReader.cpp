// Reader of .xlsx and .xlsm packages: libzip for the container, expat for
// the XML parts. The sheet and the shared strings are streamed; no part is
// inflated beyond its limit and XML with a document type declaration is
// refused, so that entity expansion cannot happen.
#include "formats/workbook/NumberFormat.h"
#include "formats/workbook/PlainXml.h"
#include "formats/workbook/WorkbookInternal.h"

#include "model/rtl.h"

#include <QFile>
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace workbook {

namespace {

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

// Attribute by local name; `prefixed` asks for a namespaced one (r:id).
const char* Attr(const char** atts, const char* local, bool prefixed = false)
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

// Base of the XML handlers: runs expat over a stream of chunks, or takes
// the calls of the plain XML reader.
class XmlHandler : public XmlEvents {
public:
    XmlHandler()
    {
        parser_ = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlHandler::OnStart, &XmlHandler::OnEnd);
        XML_SetCharacterDataHandler(parser_, &XmlHandler::OnText);
        XML_SetStartDoctypeDeclHandler(parser_, &XmlHandler::OnDoctype);
        XML_SetEntityDeclHandler(parser_, &XmlHandler::OnEntity);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    virtual ~XmlHandler() { XML_ParserFree(parser_); }
    XmlHandler(const XmlHandler&) = delete;
    XmlHandler& operator=(const XmlHandler&) = delete;

    bool Feed(const char* data, int len, bool final)
    {
        if (!error_.isEmpty())
            return false;
        if (XML_Parse(parser_, data, len, final ? 1 : 0) != XML_STATUS_OK) {
            if (error_.isEmpty())
                error_ = QStringLiteral("XML error \"%1\" at line %2")
                             .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_))))
                             .arg(XML_GetCurrentLineNumber(parser_));
            return false;
        }
        return true;
    }
    const QString& Error() const { return error_; }
    // True when a handler stopped the parse with its own message.
    bool Refused() const { return refused_; }

    void OnStartElement(const char* name, const char** atts) override
    {
        if (error_.isEmpty())
            Start(name, atts);
    }
    void OnEndElement(const char* name) override
    {
        if (error_.isEmpty())
            End(name);
    }
    void OnText(const char* s, int len) override
    {
        if (error_.isEmpty())
            Text(s, len);
    }
    bool Stopped() const override { return !error_.isEmpty(); }

protected:
    void Fail(const QString& message)
    {
        if (error_.isEmpty()) {
            error_ = message;
            refused_ = true;
        }
        XML_StopParser(parser_, XML_FALSE);
    }
    virtual void Start(const char* name, const char** atts) = 0;
    virtual void End(const char* name) { (void)name; }
    virtual void Text(const char* s, int len) { (void)s, (void)len; }

private:
    static void XMLCALL OnStart(void* ud, const XML_Char* name, const XML_Char** atts)
    {
        static_cast<XmlHandler*>(ud)->OnStartElement(name, atts);
    }
    static void XMLCALL OnEnd(void* ud, const XML_Char* name) { static_cast<XmlHandler*>(ud)->OnEndElement(name); }
    static void XMLCALL OnText(void* ud, const XML_Char* s, int len) { static_cast<XmlHandler*>(ud)->OnText(s, len); }
    static void XMLCALL OnDoctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<XmlHandler*>(ud)->Fail(QStringLiteral("XML with a document type declaration is not accepted"));
    }
    static void XMLCALL OnEntity(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<XmlHandler*>(ud)->Fail(QStringLiteral("XML with entity declarations is not accepted"));
    }

    XML_Parser parser_;
    QString error_;
    bool refused_ = false;
};

// --------------------------------------------------------------- package

// The message for a package that does not open.
QString OpenError(zip_error_t& ze)
{
    const int code = zip_error_code_zip(&ze);
    return code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS ? ErrCorrupt(QStringLiteral("broken zip package"))
                                                         : ErrCorrupt(QString::fromUtf8(zip_error_strerror(&ze)));
}

class Package {
public:
    ~Package()
    {
        if (zip_)
            zip_close(zip_);
        else if (source_)
            zip_source_free(source_);
    }

    // Opens the package from its file, which is read as it is inflated.
    bool OpenFile(const QString& path, QString& error)
    {
        QByteArray native = QFile::encodeName(path);
        int code = 0;
        zip_ = zip_open(native.constData(), ZIP_RDONLY, &code);
        if (!zip_) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, code);
            error = OpenError(ze);
            zip_error_fini(&ze);
            return false;
        }
        return true;
    }

    bool Open(const QByteArray& bytes, QString& error)
    {
        zip_error_t ze;
        zip_error_init(&ze);
        source_ = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &ze);
        if (!source_) {
            error = ErrCorrupt(QString::fromUtf8(zip_error_strerror(&ze)));
            zip_error_fini(&ze);
            return false;
        }
        zip_ = zip_open_from_source(source_, ZIP_RDONLY, &ze);
        if (!zip_) {
            error = OpenError(ze);
            zip_error_fini(&ze);
            return false;
        }
        zip_error_fini(&ze);
        return true;
    }

    bool Has(const std::string& name) const { return Locate(name) >= 0; }

    // Inflated size of a part as its directory tells it; 0 when unknown.
    uint64_t Size(const std::string& name) const
    {
        zip_int64_t index = Locate(name);
        zip_stat_t st;
        zip_stat_init(&st);
        if (index < 0 || zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return 0;
        return st.size;
    }

    // Size of the pieces a part is inflated in.
    static constexpr int kPiece = 1 << 18;

    // Streams the part through `sink` in pieces of at most kPiece bytes, at
    // most `limit` bytes in all. The sink gets the buffer holding the piece
    // and may swap it for another buffer of kPiece bytes.
    template <typename Sink>
    bool Stream(const std::string& name, uint64_t limit, Sink&& sink, QString& error) const
    {
        zip_int64_t index = Locate(name);
        if (index < 0) {
            error = ErrCorrupt(QStringLiteral("part %1 missing").arg(QString::fromStdString(name)));
            return false;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) == 0) {
            if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
                error = ErrEncrypted();
                return false;
            }
            if ((st.valid & ZIP_STAT_SIZE) && st.size > limit) {
                error = TooLarge(name);
                return false;
            }
        }
        zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!f) {
            int code = zip_error_code_zip(zip_get_error(zip_));
            error = code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP
                        ? ErrEncrypted()
                        : ErrCorrupt(QString::fromUtf8(zip_strerror(zip_)));
            return false;
        }
        std::unique_ptr<char[]> buf(new char[kPiece]);
        uint64_t total = 0;
        bool ok = true;
        for (;;) {
            zip_int64_t n = zip_fread(f, buf.get(), kPiece);
            if (n < 0) {
                error = ErrCorrupt(QString::fromUtf8(zip_file_strerror(f)));
                ok = false;
                break;
            }
            total += uint64_t(n);
            if (total > limit) {
                error = TooLarge(name);
                ok = false;
                break;
            }
            if (!sink(buf, int(n), n == 0)) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
        }
        zip_fclose(f);
        return ok;
    }

    bool Parse(const std::string& name, uint64_t limit, XmlHandler& handler, QString& error) const
    {
        bool ok = Stream(
            name, limit,
            [&](const std::unique_ptr<char[]>& buf, int n, bool final) { return handler.Feed(buf.get(), n, final); },
            error);
        if (!ok && error.isEmpty())
            error = handler.Refused()
                        ? handler.Error()
                        : ErrCorrupt(QStringLiteral("%1: %2").arg(QString::fromStdString(name), handler.Error()));
        return ok;
    }

private:
    static QString TooLarge(const std::string& name)
    {
        return QStringLiteral("The workbook part %1 is too large to read.").arg(QString::fromStdString(name));
    }
    zip_int64_t Locate(const std::string& name) const
    {
        zip_int64_t i = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (i < 0 && !name.empty())
            i = zip_name_locate(zip_, ("/" + name).c_str(), ZIP_FL_NOCASE);
        return i;
    }
    zip_source_t* source_ = nullptr;
    zip_t* zip_ = nullptr;
};

// Joins a relationship target with the folder of the part that names it.
std::string ResolveTarget(const std::string& baseDir, const std::string& target)
{
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : baseDir + target;
    std::vector<std::string> parts;
    size_t start = 0;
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

std::string DirOf(const std::string& part)
{
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string RelsOf(const std::string& part)
{
    return DirOf(part) + "_rels/" + part.substr(DirOf(part).size()) + ".rels";
}

// ------------------------------------------------------------- handlers

struct Relationship {
    std::string type, target;
};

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

bool EndsWith(const std::string& s, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

class WorkbookHandler : public XmlHandler {
public:
    bool date1904 = false;
    int activeTab = 0;
    bool sawWorkbook = false;
    std::vector<std::string> sheetRels;

protected:
    void Start(const char* name, const char** atts) override
    {
        const char* local = LocalName(name);
        if (std::strcmp(local, "workbook") == 0) {
            sawWorkbook = true;
        } else if (std::strcmp(local, "workbookPr") == 0) {
            const char* d = Attr(atts, "date1904");
            date1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
        } else if (std::strcmp(local, "workbookView") == 0 && !sawView_) {
            sawView_ = true;
            if (const char* t = Attr(atts, "activeTab"))
                std::from_chars(t, t + std::strlen(t), activeTab);
        } else if (std::strcmp(local, "sheet") == 0) {
            const char* id = Attr(atts, "id", true);
            sheetRels.push_back(id ? id : "");
        }
    }

private:
    bool sawView_ = false;
};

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
            if (id && code && std::from_chars(id, id + std::strlen(id), v).ec == std::errc())
                customFormats[v] = QString::fromUtf8(code);
        } else if (std::strcmp(local, "cellXfs") == 0) {
            inCellXfs_ = true;
        } else if (inCellXfs_ && std::strcmp(local, "xf") == 0) {
            int v = 0;
            if (const char* id = Attr(atts, "numFmtId"))
                std::from_chars(id, id + std::strlen(id), v);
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

// Days since 1899-12-30 (or 1904-01-01) of an ISO 8601 date-time text.
bool IsoToSerial(const std::string& s, bool date1904, double& serial)
{
    int y = 0, m = 0, d = 0, hh = 0, mm = 0;
    double ss = 0;
    int n = std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &m, &d, &hh, &mm, &ss);
    if (n < 3) {
        if (std::sscanf(s.c_str(), "%d:%d:%lf", &hh, &mm, &ss) < 2)
            return false;
        serial = (hh * 3600 + mm * 60 + ss) / 86400.0;
        return true;
    }
    TDate date = 0;
    if (!rtl::TryEncodeDate(y, m, d, date))
        return false;
    serial = date1904 ? date - 1462 : (date < 61 ? date - 1 : date);
    serial += (hh * 3600 + mm * 60 + ss) / 86400.0;
    return true;
}

// One cell or row event of the sheet, as the parser thread hands it on.
struct CellEvent {
    enum Kind : char { RowStart, RowEnd, Cell };
    Kind kind;
    char type;       // cell type: s, f (formula text), i (inline), b, e, d, n
    uint32_t index;  // row number or column
    uint32_t style;
    uint32_t offset, length;  // the value's bytes in the batch's arena
};

struct Batch {
    // A batch is handed on when it holds this many events or arena bytes.
    static constexpr size_t kEvents = 32768;
    static constexpr size_t kArena = size_t(1) << 20;
    Batch()
    {
        events.reserve(kEvents);
        arena.reserve(kArena + 4096);
    }
    std::vector<CellEvent> events;
    std::string arena;
    void Clear()
    {
        events.clear();
        arena.clear();
    }
};

// Hands items from a producer thread to a consumer thread, with a fixed
// number of items in flight so that memory stays flat.
template <class T>
class Pipe {
public:
    static constexpr size_t kItems = 4;
    Pipe()
    {
        for (size_t i = 0; i < kItems; ++i)
            free_.push_back(std::make_unique<T>());
    }
    // Producer side: an empty item, or null when the consumer gave up.
    std::unique_ptr<T> TakeFree()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return !free_.empty() || stopped_; });
        if (stopped_)
            return nullptr;
        auto item = std::move(free_.front());
        free_.pop_front();
        return item;
    }
    void PushFull(std::unique_ptr<T> item)
    {
        std::lock_guard<std::mutex> lock(m_);
        full_.push_back(std::move(item));
        cv_.notify_all();
    }
    // Producer side: no more items will come.
    void End()
    {
        std::lock_guard<std::mutex> lock(m_);
        ended_ = true;
        cv_.notify_all();
    }
    // Consumer side: the next item, null at the end.
    std::unique_ptr<T> TakeFull()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return !full_.empty() || ended_; });
        if (full_.empty())
            return nullptr;
        auto item = std::move(full_.front());
        full_.pop_front();
        return item;
    }
    // Either side: returns an item, cleared, to the free ones.
    void GiveBack(std::unique_ptr<T> item)
    {
        item->Clear();
        std::lock_guard<std::mutex> lock(m_);
        free_.push_back(std::move(item));
        cv_.notify_all();
    }
    // Consumer side: gives up; the producer's TakeFree returns null.
    void Stop()
    {
        std::lock_guard<std::mutex> lock(m_);
        stopped_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<T>> free_, full_;
    bool ended_ = false, stopped_ = false;
};

// Batches of cell events from the parser thread to the formatting thread.
using BatchQueue = Pipe<Batch>;

// Parser side of the sheet: turns the XML into cell events.
class SheetCollector : public XmlHandler {
public:
    explicit SheetCollector(BatchQueue& queue) : queue_(queue) { batch_ = queue_.TakeFree(); }

    // Sends the last batch; false when the consumer stopped.
    bool Flush()
    {
        if (!batch_)
            return false;
        if (!batch_->events.empty())
            queue_.PushFull(std::move(batch_));
        else
            queue_.GiveBack(std::move(batch_));
        return true;
    }

protected:
    void Start(const char* name, const char** atts) override
    {
        const char* local = LocalName(name);
        switch (local[0]) {
        case 'c':
            if (local[1] == 0 && inRow_)
                StartCell(atts);
            break;
        case 'v':
            if (local[1] == 0 && inCell_) {
                inValue_ = true;
                StartValue();
            }
            break;
        case 'i':
            if (inCell_ && std::strcmp(local, "is") == 0) {
                inInline_ = true;
                StartValue();
            }
            break;
        case 't':
            if (local[1] == 0 && inInline_ && phonetic_ == 0)
                inValue_ = true;
            break;
        case 'r':
            if (std::strcmp(local, "row") == 0)
                StartRow(atts);
            else if (std::strcmp(local, "rPh") == 0)
                ++phonetic_;
            break;
        default:
            break;
        }
    }

    void End(const char* name) override
    {
        const char* local = LocalName(name);
        switch (local[0]) {
        case 'c':
            if (local[1] == 0 && inCell_)
                EndCell();
            break;
        case 'v':
        case 't':
            if (local[1] == 0)
                inValue_ = false;
            break;
        case 'i':
            if (std::strcmp(local, "is") == 0)
                inInline_ = false;
            break;
        case 'r':
            if (inRow_ && std::strcmp(local, "row") == 0) {
                inRow_ = false;
                Emit(CellEvent{CellEvent::RowEnd, 0, 0, 0, 0, 0});
            } else if (phonetic_ > 0 && std::strcmp(local, "rPh") == 0) {
                --phonetic_;
            }
            break;
        default:
            break;
        }
    }

    void Text(const char* s, int len) override
    {
        if (!inValue_ || !hasValue_ || !batch_)
            return;
        if (batch_->arena.size() - valueStart_ + size_t(len) > (size_t(1) << 26)) {
            Fail(QStringLiteral("A cell of the workbook is too large to read."));
            return;
        }
        batch_->arena.append(s, size_t(len));
    }

private:
    // The value's text goes straight into the batch; a second <v> or <is>
    // in one cell replaces the first.
    void StartValue()
    {
        if (!batch_)
            return;
        if (hasValue_)
            batch_->arena.resize(valueStart_);
        hasValue_ = true;
        valueStart_ = batch_->arena.size();
    }

    void Emit(const CellEvent& e)
    {
        if (!batch_)
            return;
        batch_->events.push_back(e);
        if (batch_->events.size() >= Batch::kEvents || batch_->arena.size() >= Batch::kArena) {
            queue_.PushFull(std::move(batch_));
            batch_ = queue_.TakeFree();
            if (!batch_)
                Fail(QStringLiteral("stopped"));
            // A value being read (only in badly nested XML) stays behind.
            hasValue_ = false;
            inValue_ = false;
            valueStart_ = 0;
        }
    }

    void StartRow(const char** atts)
    {
        uint32_t r = lastRow_ + 1;
        if (const char* rs = Attr(atts, "r")) {
            uint64_t v = 0;
            for (const char* p = rs; *p >= '0' && *p <= '9'; ++p)
                v = std::min<uint64_t>(v * 10 + uint64_t(*p - '0'), 0xFFFFFFFF);
            r = uint32_t(v);
        }
        lastRow_ = r;
        lastCol_ = 0;
        inRow_ = true;
        Emit(CellEvent{CellEvent::RowStart, 0, r, 0, 0, 0});
    }

    void StartCell(const char** atts)
    {
        inCell_ = true;
        hasValue_ = false;
        type_ = 'n';
        style_ = 0;
        col_ = lastCol_ + 1;
        for (int i = 0; atts[i]; i += 2) {
            const char* a = LocalName(atts[i]);
            const char* v = atts[i + 1];
            if (a[1] != 0)
                continue;
            if (a[0] == 'r') {
                uint32_t row = 0;
                uint32_t c = ParseCellRef(v, row);
                if (c > 0)
                    col_ = c;
            } else if (a[0] == 's') {
                uint64_t x = 0;
                for (const char* p = v; *p >= '0' && *p <= '9'; ++p)
                    x = std::min<uint64_t>(x * 10 + uint64_t(*p - '0'), 0xFFFFFFFF);
                style_ = uint32_t(x);
            } else if (a[0] == 't') {
                if (std::strcmp(v, "s") == 0) type_ = 's';
                else if (std::strcmp(v, "str") == 0) type_ = 'f';
                else if (std::strcmp(v, "inlineStr") == 0) type_ = 'i';
                else if (std::strcmp(v, "b") == 0) type_ = 'b';
                else if (std::strcmp(v, "e") == 0) type_ = 'e';
                else if (std::strcmp(v, "d") == 0) type_ = 'd';
                else type_ = 'n';
            }
        }
    }

    void EndCell()
    {
        inCell_ = false;
        inValue_ = false;
        lastCol_ = col_;
        if (!hasValue_ || !batch_ || valueStart_ > batch_->arena.size())
            return;
        Emit(CellEvent{CellEvent::Cell, type_, col_, style_, uint32_t(valueStart_),
                       uint32_t(batch_->arena.size() - valueStart_)});
    }

    BatchQueue& queue_;
    std::unique_ptr<Batch> batch_;
    bool inRow_ = false, inCell_ = false, inValue_ = false, inInline_ = false, hasValue_ = false;
    int phonetic_ = 0;
    char type_ = 'n';
    uint32_t style_ = 0;
    uint32_t col_ = 0, lastCol_ = 0, lastRow_ = 0;
    size_t valueStart_ = 0;
};

// Formatting side: writes the events of a batch through the sheet writer.
class SheetFormatter {
public:
    SheetFormatter(SheetWriter& writer, const std::vector<QString>& strings,
                   const std::vector<const NumberFormat*>& xfFormats, bool date1904)
        : w_(writer), strings_(strings), xf_(xfFormats), date1904_(date1904)
    {
    }

    bool Consume(const Batch& batch)
    {
        const char* arena = batch.arena.data();
        for (const CellEvent& e : batch.events) {
            switch (e.kind) {
            case CellEvent::RowStart:
                if (!w_.BeginRow(e.index))
                    return false;
                break;
            case CellEvent::RowEnd:
                if (!w_.EndRow())
                    return false;
                break;
            case CellEvent::Cell:
                if (!Cell(e, arena + e.offset, arena + e.offset + e.length))
                    return false;
                break;
            }
        }
        return true;
    }

private:
    bool Cell(const CellEvent& ev, const char* b, const char* e)
    {
        QString& out = w_.CellText();
        w_.StartCell();
        const NumberFormat* fmt = ev.style < xf_.size() ? xf_[ev.style] : nullptr;
        switch (ev.type) {
        case 's': {
            uint64_t idx = 0;
            while (b < e && *b == ' ')
                ++b;
            auto r = std::from_chars(b, e, idx);
            if (r.ec != std::errc() || idx >= strings_.size())
                return w_.Fail(ErrCorrupt(QStringLiteral("a cell refers to a missing shared string")));
            if (fmt && !fmt->IsGeneral())
                fmt->AppendText(strings_[size_t(idx)], out);
            else
                out += strings_[size_t(idx)];
            break;
        }
        case 'i':
        case 'f':
        case 'e': {
            QString s = QString::fromUtf8(b, qsizetype(e - b));
            if (ev.type != 'e')
                s = DecodeEscapes(s);
            if (fmt && ev.type != 'e')
                fmt->AppendText(s, out);
            else
                out += s;
            break;
        }
        case 'b':
            out += (e - b == 1 && *b == '1') || std::string_view(b, size_t(e - b)) == "true"
                       ? QLatin1StringView("TRUE")
                       : QLatin1StringView("FALSE");
            break;
        case 'd': {
            double serial = 0;
            std::string v(b, e);
            if (IsoToSerial(v, date1904_, serial)) {
                if (fmt && !fmt->IsGeneral())
                    fmt->AppendNumber(serial, date1904_, out);
                else
                    AppendGeneral(serial, out);
            } else {
                out += QString::fromUtf8(b, qsizetype(e - b));
            }
            break;
        }
        default: {
            while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r'))
                ++b;
            while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r'))
                --e;
            if (b == e)
                return true;  // <v/>: no value
            if ((!fmt || fmt->IsGeneral()) && AppendGeneralText(b, e, out))
                break;
            double v = 0;
            if (*b == '+')
                ++b;
            auto r = std::from_chars(b, e, v);
            if (r.ec != std::errc() || r.ptr != e)
                out += QString::fromUtf8(b, qsizetype(e - b));
            else if (fmt)
                fmt->AppendNumber(v, date1904_, out);
            else
                AppendGeneral(v, out);
            break;
        }
        }
        return w_.EndCell(ev.index);
    }

    SheetWriter& w_;
    const std::vector<QString>& strings_;
    const std::vector<const NumberFormat*>& xf_;
    bool date1904_;
};

// An inflated piece of a part on its way from the inflating thread to the
// parsing thread. Its buffer changes hands with the inflater's, uncopied.
struct Chunk {
    std::unique_ptr<char[]> data{new char[Package::kPiece]};
    int size = 0;
    bool last = false;
    void Clear()
    {
        size = 0;
        last = false;
    }
};
using ChunkPipe = Pipe<Chunk>;

// Streams the sheet part through three threads: one inflates, one parses
// the XML into cell events, this one formats the cells. With `plain` the
// XML is read by the plain XML reader; `unsupported` then tells that it met
// XML it does not read, and the part must be read again with expat.
bool ExportSheet(const Package& pkg, const std::string& part, uint64_t limit, SheetFormatter& formatter,
                 SheetWriter& writer, bool plain, bool& unsupported, QString& error)
{
    unsupported = false;
    ChunkPipe pipe;
    BatchQueue queue;
    QString inflateError, parseError;
    bool inflated = false, parsed = false;
    std::thread inflater([&] {
        inflated = pkg.Stream(
            part, limit,
            [&](std::unique_ptr<char[]>& buf, int n, bool final) {
                std::unique_ptr<Chunk> chunk = pipe.TakeFree();
                if (!chunk)
                    return false;
                chunk->data.swap(buf);
                chunk->size = n;
                chunk->last = final;
                pipe.PushFull(std::move(chunk));
                return true;
            },
            inflateError);
        pipe.End();
    });
    std::thread parser([&] {
        SheetCollector collector(queue);
        PlainXmlReader reader(collector);
        bool ok = true, last = false;
        while (auto chunk = pipe.TakeFull()) {
            if (ok) {
                last = chunk->last;
                if (!plain) {
                    ok = collector.Feed(chunk->data.get(), chunk->size, last);
                } else {
                    auto r = reader.Feed(chunk->data.get(), size_t(chunk->size), last);
                    unsupported = r == PlainXmlReader::Result::Unsupported;
                    ok = r == PlainXmlReader::Result::More || r == PlainXmlReader::Result::Done;
                }
            }
            pipe.GiveBack(std::move(chunk));
            if (!ok)
                pipe.Stop();
        }
        parsed = ok && last && collector.Flush();
        if (unsupported)
            queue.Stop();
        else if (!ok)
            parseError = collector.Refused() ? collector.Error()
                                             : ErrCorrupt(QStringLiteral("%1: %2").arg(QString::fromStdString(part),
                                                                                        collector.Error()));
        queue.End();
    });
    bool ok = true;
    while (auto batch = queue.TakeFull()) {
        if (ok && !formatter.Consume(*batch)) {
            ok = false;
            queue.Stop();
        }
        queue.GiveBack(std::move(batch));
    }
    parser.join();
    inflater.join();
    // The cells written so far are the same whichever reader read them, so
    // a writer's or the inflater's failure stands.
    if (!ok) {
        unsupported = false;
        error = writer.Error();
        return false;
    }
    if (!inflated && !inflateError.isEmpty()) {
        unsupported = false;
        error = inflateError;
        return false;
    }
    if (unsupported)
        return false;
    if (!parsed) {
        error = parseError.isEmpty() ? ErrCorrupt(QString::fromStdString(part)) : parseError;
        return false;
    }
    return true;
}

}  // namespace

bool ReadXlsx(const QByteArray& bytes, const QString& path, SheetWriter& writer, QString& error)
{
    const WorkbookLimits& limits = WorkbookLimitsForTests();
    Package pkg;
    if (path.isEmpty() ? !pkg.Open(bytes, error) : !pkg.OpenFile(path, error))
        return false;

    // The workbook part, from the package relationships.
    std::string workbookPart;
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

    size_t active = wb.activeTab >= 0 && size_t(wb.activeTab) < wb.sheetRels.size() ? size_t(wb.activeTab) : 0;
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
        if (!pkg.Parse(stringsPart, limits.MaxPartSize, ss, error))
            return false;
        strings = std::move(ss.strings);
    }

    SheetFormatter formatter(writer, strings, xfFormats, wb.date1904);
    // A sheet's text takes about a character for every four bytes of its XML
    // (room for more than 64 million characters is made as the text grows).
    writer.Expect(std::min<uint64_t>(pkg.Size(sheetPart) / 4, uint64_t(64) << 20));
    bool unsupported = false;
    const bool ok = ExportSheet(pkg, sheetPart, limits.MaxPartSize, formatter, writer, true, unsupported, error);
    if (ok || !unsupported)
        return ok;
    // The sheet is not plain XML: read it again with expat.
    writer.Restart();
    return ExportSheet(pkg, sheetPart, limits.MaxPartSize, formatter, writer, false, unsupported, error);
}

}  // namespace workbook
