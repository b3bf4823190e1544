// A fast reader for the plain XML that spreadsheet programs write in their
// sheet parts: elements, attributes, text, the five predefined entities and
// character references, after an optional UTF-8 XML declaration. It makes
// the same handler calls as expat on the documents it accepts, and answers
// Unsupported as soon as it meets anything else (comments, CDATA,
// processing instructions, a document type, a text that expat would
// normalize, any well-formedness fault); the caller then reads the whole
// part again with expat, which gives the usual result or message.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace workbook {

// Receiver of the calls, the same as expat's element and text handlers.
class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    virtual void OnStartElement(const char* name, const char** atts) = 0;
    virtual void OnEndElement(const char* name) = 0;
    virtual void OnText(const char* s, int len) = 0;
    // True once the receiver stopped the parse with its own message.
    virtual bool Stopped() const = 0;
};

class PlainXmlReader {
public:
    enum class Result { More, Done, Unsupported, Stopped };

    explicit PlainXmlReader(XmlEvents& events) : events_(events) {}

    // Reads the next piece of the document; `final` marks its last piece.
    // More asks for the next piece, Done ends a whole document, Stopped
    // tells that the receiver stopped.
    Result Feed(const char* data, size_t len, bool final);

private:
    enum class State { Start, Prolog, Content, Epilog };
    enum class Step { Ok, NeedMore, Unsupported };

    Step Declaration(size_t& p);
    Step StartTag(size_t& p);
    Step EndTag(size_t& p);
    Step Text(size_t& p, bool final);
    // Decodes the reference at `p` (just past '&') into `out`; false when it
    // is not one of the accepted forms.
    bool Reference(size_t& p, size_t end, std::string& out) const;

    XmlEvents& events_;
    State state_ = State::Start;
    std::string work_;  // the unread rest of the document
    std::vector<std::string> open_;
    std::string name_, attrs_, text_;
    std::vector<size_t> attrOffsets_;
    std::vector<const char*> attrPtrs_;
};

}  // namespace workbook
