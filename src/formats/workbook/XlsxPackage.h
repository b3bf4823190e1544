// The .xlsx package under the reader: the zip container (libzip) and the
// base of the XML part handlers (expat, or the plain XML reader).
#pragma once

#include "formats/workbook/PlainXml.h"
#include "formats/workbook/WorkbookInternal.h"
#include "model/WorkSteps.h"

#include <QFile>
#include <QString>
#include <expat.h>
#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>

namespace workbook {
namespace xlsx {

// Local name of an element or attribute name, without its prefix.
const char* LocalName(const char* name);
bool Is(const char* name, const char* local);
// Attribute by local name; `prefixed` asks for a namespaced one (r:id).
const char* Attr(const char** atts, const char* local, bool prefixed = false);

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

// The message for a package that does not open.
QString OpenError(zip_error_t& ze);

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
    // most `limit` bytes in all, each told to the work steps once the sink
    // took it. The sink gets the buffer holding the piece and may swap it
    // for another buffer of kPiece bytes.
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
        // Closed however the stream ends (a work step may throw).
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(zip_, zip_uint64_t(index), 0),
                                                                      &zip_fclose);
        zip_file_t* f = file.get();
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
            WorkDone(qsizetype(n));
            if (n == 0)
                break;
        }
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
std::string ResolveTarget(const std::string& baseDir, const std::string& target);
std::string DirOf(const std::string& part);
std::string RelsOf(const std::string& part);
bool EndsWith(const std::string& s, const char* suffix);

}  // namespace xlsx
}  // namespace workbook
