// The fast reader of plain XML; see PlainXml.h. Every check below leans to
// Unsupported: a document it does not read goes to expat, so a doubt costs
// time, never a different result.
#include "formats/workbook/PlainXml.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace workbook {

namespace {

// An unfinished token longer than this (a huge text) is left to expat.
constexpr size_t kMaxPending = size_t(16) << 20;
// Nesting depth and attributes per start tag beyond which a document is left to expat;
// attrOffsets_ holds two offsets per attribute, hence the 2 * kMaxAttributes test in StartTag.
constexpr size_t kMaxDepth = 256;
constexpr size_t kMaxAttributes = 64;

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Names are ASCII only: a name starting with any other byte, a non-ASCII letter included, makes
// the tag Unsupported, and a non-ASCII byte inside a name ends it so that the check after it
// fails.
bool IsNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// The characters XML allows: tab, LF, CR and the ranges that leave out the surrogates, U+FFFE and
// U+FFFF.
bool IsXmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Encodes one code point in one to four bytes; callers pass only values already checked by
// IsXmlChar. For U+00E9: 0xC0 | 3 gives 0xC3, then 0x80 | 0x29 gives 0xA9.
void AppendUtf8(uint32_t c, std::string& out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Length of the UTF-8 sequence of one XML character (not ASCII) at `s`;
// 0 when the bytes are not one.
size_t Utf8Char(const unsigned char* s, const unsigned char* e)
{
    const unsigned char c = s[0];
    // True when n bytes fit before e and each byte after the first is a continuation byte; a
    // sequence cut at e gives 0. In Text e is a '<' and in StartTag a quote, both ASCII, so a
    // valid character never straddles it.
    auto cont = [&](size_t n) {
        if (size_t(e - s) < n)
            return false;
        for (size_t i = 1; i < n; ++i)
            if ((s[i] & 0xC0) != 0x80)
                return false;
        return true;
    };
    // Two-byte forms; C0 and C1 (overlong) and a stray continuation byte 80 to BF fall through to
    // 0.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(2) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(3))
            return 0;
        uint32_t v = (uint32_t(c & 0x0F) << 12) | (uint32_t(s[1] & 0x3F) << 6) | uint32_t(s[2] & 0x3F);
        // v >= 0x800 refuses overlong forms; IsXmlChar refuses surrogates, U+FFFE and U+FFFF.
        return v >= 0x800 && IsXmlChar(v) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(4))
            return 0;
        uint32_t v = (uint32_t(c & 0x07) << 18) | (uint32_t(s[1] & 0x3F) << 12) | (uint32_t(s[2] & 0x3F) << 6) |
                     uint32_t(s[3] & 0x3F);
        // Lead bytes F5 and above are refused by the test before; the range of v refuses overlong
        // forms and values past U+10FFFF.
        return v >= 0x10000 && v <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

// `b` in lower case.
bool EqualsNoCase(std::string_view a, const char* b)
{
    // Compares `a` lowered with `b` as it is: "UTF-8" and "utf-8" both match "utf-8".
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return true;
}

}  // namespace

// Looks for the ';' within 11 characters of p and before `end` (the end of the text or the
// attribute's closing quote); with none, or one right at p as in "&;", the reference is refused
// and p is left where it was.
bool PlainXmlReader::Reference(size_t& p, size_t end, std::string& out) const
{
    const char* base = work_.data();
    size_t limit = std::min(end, p + 12);
    size_t semi = p;
    while (semi < limit && base[semi] != ';')
        ++semi;
    if (semi >= limit || semi == p)
        return false;
    std::string_view name(base + p, semi - p);
    // Decimal "&#233;" or hex "&#xe9;"; an upper-case "X", an empty number such as "&#;" or
    // "&#x;", a non-digit, a value past U+10FFFF (checked at each digit, before v could overflow)
    // or a character XML forbids such as "&#0;" is refused.
    if (name[0] == '#') {
        uint32_t v = 0;
        bool hex = name.size() > 1 && name[1] == 'x';
        size_t i = hex ? 2 : 1;
        if (i >= name.size())
            return false;
        for (; i < name.size(); ++i) {
            unsigned char c = name[i];
            uint32_t d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                d = (c | 0x20) - 'a' + 10;
            else
                return false;
            v = v * (hex ? 16 : 10) + d;
            if (v > 0x10FFFF)
                return false;
        }
        if (!IsXmlChar(v))
            return false;
        AppendUtf8(v, out);
    } else if (name == "lt") {
        out += '<';
    } else if (name == "gt") {
        out += '>';
    } else if (name == "amp") {
        out += '&';
    } else if (name == "quot") {
        out += '"';
    } else if (name == "apos") {
        out += '\'';
    } else {
        return false;
    }
    p = semi + 1;
    return true;
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, each part but
// the version optional, or no declaration at all.
PlainXmlReader::Step PlainXmlReader::Declaration(size_t& p)
{
    const std::string_view doc(work_);
    // Six bytes are needed to tell "<?xml" followed by white space; with fewer more is asked for,
    // and Feed on the final piece takes the document as having no declaration.
    if (doc.size() < 6)
        return Step::NeedMore;
    // Anything else, "<?xml-stylesheet" included, means no declaration: p stays at 0 and the
    // prolog is read from the start.
    if (doc.compare(0, 5, "<?xml") != 0 || !IsSpace(doc[5])) {
        state_ = State::Prolog;
        return Step::Ok;
    }
    size_t close = doc.find("?>", 5);
    if (close == std::string_view::npos)
        return doc.size() > 1024 ? Step::Unsupported : Step::NeedMore;
    // The three keys may come only in this order, each at most once: key only moves forward, so
    // "encoding" before "version" fails the sawVersion test and a repeated key runs key to 3.
    const char* keys[] = {"version", "encoding", "standalone"};
    size_t i = 5, key = 0;
    bool sawVersion = false;
    for (;;) {
        size_t ws = i;
        while (i < close && IsSpace(doc[i]))
            ++i;
        if (i == close)
            break;
        // Each pair must follow white space: "version='1.0'encoding='utf-8'" is refused.
        if (i == ws)
            return Step::Unsupported;
        size_t n = i;
        while (i < close && IsNameChar(doc[i]))
            ++i;
        std::string_view name = doc.substr(n, i - n);
        while (key < 3 && name != keys[key])
            ++key;
        if (key == 3 || (key > 0 && !sawVersion))
            return Step::Unsupported;
        while (i < close && IsSpace(doc[i]))
            ++i;
        if (i == close || doc[i] != '=')
            return Step::Unsupported;
        ++i;
        while (i < close && IsSpace(doc[i]))
            ++i;
        if (i == close || (doc[i] != '"' && doc[i] != '\''))
            return Step::Unsupported;
        // The value ends at the next quote of the same kind, which must come before "?>".
        size_t end = doc.find(doc[i], i + 1);
        if (end == std::string_view::npos || end >= close)
            return Step::Unsupported;
        std::string_view value = doc.substr(i + 1, end - i - 1);
        // The version must be exactly "1.0", the encoding "utf-8" in any case, and standalone
        // "yes" or "no".
        if ((key == 0 && value != "1.0") || (key == 1 && !EqualsNoCase(value, "utf-8")) ||
            (key == 2 && value != "yes" && value != "no"))
            return Step::Unsupported;
        sawVersion = true;
        ++key;
        i = end + 1;
    }
    if (!sawVersion)
        return Step::Unsupported;
    p = close + 2;
    state_ = State::Prolog;
    return Step::Ok;
}

// p is at '<'. NeedMore is answered wherever the tag may go on past the buffer, with p untouched,
// so Feed keeps the bytes and reads the whole tag again from '<' with the next piece.
PlainXmlReader::Step PlainXmlReader::StartTag(size_t& p)
{
    const char* base = work_.data();
    const size_t e = work_.size();
    size_t i = p + 1;
    if (i >= e)
        return Step::NeedMore;
    if (!IsNameStart(base[i]))
        return Step::Unsupported;  // <! and <? forms, or no name
    const size_t ns = i;
    while (i < e && IsNameChar(base[i]))
        ++i;
    if (i >= e)
        return Step::NeedMore;
    const size_t ne = i;
    // attrs_ holds each attribute as name, NUL, value, NUL, and attrOffsets_ the start of each
    // part; the pointers are made only once the tag is complete, since appending can move the
    // storage of attrs_.
    attrs_.clear();
    attrOffsets_.clear();
    bool empty = false;
    for (;;) {
        const size_t ws = i;
        while (i < e && IsSpace(base[i]))
            ++i;
        if (i >= e)
            return Step::NeedMore;
        const unsigned char c = base[i];
        if (c == '>') {
            ++i;
            break;
        }
        if (c == '/') {
            if (i + 1 >= e)
                return Step::NeedMore;
            if (base[i + 1] != '>')
                return Step::Unsupported;
            empty = true;
            i += 2;
            break;
        }
        // An attribute must follow white space, so "<a b='1'c='2'>" is refused, as is one past
        // kMaxAttributes.
        if (i == ws || !IsNameStart(c) || attrOffsets_.size() >= 2 * kMaxAttributes)
            return Step::Unsupported;
        const size_t an = i;
        while (i < e && IsNameChar(base[i]))
            ++i;
        const size_t anEnd = i;
        while (i < e && IsSpace(base[i]))
            ++i;
        if (i >= e)
            return Step::NeedMore;
        if (base[i] != '=')
            return Step::Unsupported;
        ++i;
        while (i < e && IsSpace(base[i]))
            ++i;
        if (i >= e)
            return Step::NeedMore;
        const char quote = base[i];
        if (quote != '"' && quote != '\'')
            return Step::Unsupported;
        ++i;
        // The closing quote must already be in the buffer; otherwise the whole tag is read again
        // with the next piece.
        const void* found = std::memchr(base + i, quote, e - i);
        if (!found)
            return Step::NeedMore;
        const size_t close = size_t(static_cast<const char*>(found) - base);
        const std::string_view attrName(base + an, anEnd - an);
        // Each stored name ends at its NUL, so c_str() plus its offset reads it whole.
        for (size_t k = 0; k < attrOffsets_.size(); k += 2)
            if (attrName == std::string_view(attrs_.c_str() + attrOffsets_[k]))
                return Step::Unsupported;  // a repeated attribute
        attrOffsets_.push_back(attrs_.size());
        attrs_.append(attrName);
        attrs_ += '\0';
        attrOffsets_.push_back(attrs_.size());
        // Printable ASCII other than '&' and '<' is copied as it is, '>' included; a reference is
        // decoded straight into attrs_; a UTF-8 sequence is checked and copied whole.
        for (size_t k = i; k < close;) {
            const unsigned char v = base[k];
            if (v >= 0x20 && v < 0x80 && v != '&' && v != '<') {
                attrs_ += char(v);
                ++k;
            } else if (v == '&') {
                size_t q = k + 1;
                if (!Reference(q, close, attrs_))
                    return Step::Unsupported;
                k = q;
            } else if (v >= 0x80) {
                size_t n = Utf8Char(reinterpret_cast<const unsigned char*>(base + k),
                                    reinterpret_cast<const unsigned char*>(base + close));
                if (n == 0)
                    return Step::Unsupported;
                attrs_.append(base + k, n);
                k += n;
            } else {
                return Step::Unsupported;  // '<', or white space that expat would normalize
            }
        }
        attrs_ += '\0';
        i = close + 1;
    }
    // Only an element that stays open counts toward the depth; an empty one closes at once.
    if (!empty && open_.size() >= kMaxDepth)
        return Step::Unsupported;
    name_.assign(base + ns, ne - ns);
    attrPtrs_.clear();
    // Laid out as expat's atts: name and value pointers in turn, ended by a null pointer.
    for (size_t off : attrOffsets_)
        attrPtrs_.push_back(attrs_.c_str() + off);
    attrPtrs_.push_back(nullptr);
    p = i;
    state_ = State::Content;
    events_.OnStartElement(name_.c_str(), attrPtrs_.data());
    // An empty element ends at once; when it is the root, nothing but white space may follow.
    if (empty) {
        events_.OnEndElement(name_.c_str());
        if (open_.empty())
            state_ = State::Epilog;
    } else {
        open_.push_back(name_);
    }
    return Step::Ok;
}

PlainXmlReader::Step PlainXmlReader::EndTag(size_t& p)
{
    const char* base = work_.data();
    const size_t e = work_.size();
    size_t i = p + 2;
    if (i >= e)
        return Step::NeedMore;
    if (!IsNameStart(base[i]))
        return Step::Unsupported;
    const size_t ns = i;
    while (i < e && IsNameChar(base[i]))
        ++i;
    const size_t ne = i;
    while (i < e && IsSpace(base[i]))
        ++i;
    if (i >= e)
        return Step::NeedMore;
    // The name must match the innermost open element, so a mismatched or extra end tag is left to
    // expat, which reports it.
    if (base[i] != '>' || open_.empty() || open_.back() != std::string_view(base + ns, ne - ns))
        return Step::Unsupported;
    // The name moves into name_ rather than being copied, and stays valid for the handler after
    // the pop.
    name_.swap(open_.back());
    open_.pop_back();
    p = i + 1;
    // Closing the root leaves only white space allowed after it.
    if (open_.empty())
        state_ = State::Epilog;
    events_.OnEndElement(name_.c_str());
    return Step::Ok;
}

// Character data up to the next tag: references decoded, line ends made
// LF as expat makes them.
PlainXmlReader::Step PlainXmlReader::Text(size_t& p, bool final)
{
    const char* base = work_.data();
    // Text is read only up to a '<' already in the buffer: without one more is asked for, and on
    // the final piece text with no tag after it, inside an open element, is left to expat.
    const void* lt = std::memchr(base + p, '<', work_.size() - p);
    if (!lt)
        return final ? Step::Unsupported : Step::NeedMore;
    const size_t end = size_t(static_cast<const char*>(lt) - base);
    size_t run = p, i = p;
    // Text is handed over in pieces: the plain runs between line ends and references, and each
    // decoded piece on its own; empty pieces are not sent.
    auto emit = [&](const char* s, size_t n) {
        if (n > 0)
            events_.OnText(s, int(n));
    };
    while (i < end) {
        const unsigned char c = base[i];
        // Printable ASCII other than '&' and '>' stays in the current run; '>' is checked on its
        // own below.
        if (c >= 0x20 && c < 0x80 && c != '&' && c != '>') {
            ++i;
        } else if (c == '\t' || c == '\n') {
            ++i;
        } else if (c == '>') {
            // Only bytes of this run are looked at: the "]]" must stand at or after p.
            if (i - p >= 2 && base[i - 1] == ']' && base[i - 2] == ']')
                return Step::Unsupported;  // "]]>" outside a CDATA section
            ++i;
        } else if (c >= 0x80) {
            size_t n = Utf8Char(reinterpret_cast<const unsigned char*>(base + i),
                                reinterpret_cast<const unsigned char*>(base + end));
            if (n == 0)
                return Step::Unsupported;
            i += n;
        } else if (c == '\r' || c == '&') {
            // The run so far is sent, then an LF for the CR; CR LF is taken as one line end, so
            // "a\r\nb" gives "a", "\n", "b".
            emit(base + run, i - run);
            if (c == '\r') {
                emit("\n", 1);
                i += i + 1 < end && base[i + 1] == '\n' ? 2 : 1;
            } else {
                // text_ is reused for each reference; the run starts again after it.
                text_.clear();
                size_t q = i + 1;
                if (!Reference(q, end, text_))
                    return Step::Unsupported;
                emit(text_.data(), text_.size());
                i = q;
            }
            run = i;
        } else {
            return Step::Unsupported;  // a control character
        }
    }
    // The last run is sent, and p stops at the '<' for the tag that follows.
    emit(base + run, end - run);
    p = end;
    return Step::Ok;
}

// Appends the piece to work_ and reads from its start as many whole constructs as it can; the
// unfinished tail stays in work_ for the next call, and each construct is read again from its
// first byte.
PlainXmlReader::Result PlainXmlReader::Feed(const char* data, size_t len, bool final)
{
    work_.append(data, len);
    size_t p = 0;
    Step step = Step::Ok;
    // The loop stops on NeedMore or Unsupported, when the receiver stops, or at the end of the
    // buffer.
    while (step == Step::Ok && !events_.Stopped() && p < work_.size()) {
        const char* base = work_.data();
        switch (state_) {
        case State::Start:
            // With fewer than three bytes the compare fails; the state stays Start while
            // Declaration asks for more, so the test runs again on the next piece.
            if (work_.compare(0, 3, "\xEF\xBB\xBF") == 0)
                return Result::Unsupported;  // a byte order mark
            step = Declaration(p);
            // A final document shorter than six bytes is read as one without a declaration.
            if (step == Step::NeedMore && final)
                state_ = State::Prolog, step = Step::Ok;
            break;
        case State::Prolog:
        case State::Epilog:
            // Before the root only white space and the root's start tag may stand, and after it
            // only white space; comments and processing instructions there go to expat.
            while (p < work_.size() && IsSpace(base[p]))
                ++p;
            if (p < work_.size()) {
                if (state_ == State::Epilog || base[p] != '<')
                    return Result::Unsupported;
                step = StartTag(p);
            }
            break;
        case State::Content:
            // A '<' as the last byte asks for more, since it could start either an end tag or a
            // start tag.
            if (base[p] != '<')
                step = Text(p, final);
            else if (p + 1 >= work_.size())
                step = Step::NeedMore;
            else if (base[p + 1] == '/')
                step = EndTag(p);
            else
                step = StartTag(p);
            break;
        }
    }
    if (step == Step::Unsupported)
        return Result::Unsupported;
    if (events_.Stopped())
        return Result::Stopped;
    // Only the bytes read are dropped; p is where the unfinished construct starts.
    work_.erase(0, p);
    // Done needs the root closed and nothing left over; anything else is left to expat, which
    // reports it.
    if (final)
        return state_ == State::Epilog && work_.empty() ? Result::Done : Result::Unsupported;
    return work_.size() > kMaxPending ? Result::Unsupported : Result::More;
}

}  // namespace workbook
