// Run-time helpers, code pages: see rtl.h.
#include "model/rtl.h"
#include "model/WorkSteps.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rtl {

namespace {
std::atomic<int> g_ansiOverride{0};

int CodePageOfLocale(const QLocale& loc)
{
    switch (loc.language()) {
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian:
    case QLocale::Turkmen:
        return 1250;
    case QLocale::Serbian:
        return loc.script() == QLocale::LatinScript ? 1250 : 1251;
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Mongolian:
    case QLocale::Bashkir:
    case QLocale::Tajik:
        return 1251;
    case QLocale::Uzbek:
        return loc.script() == QLocale::CyrillicScript ? 1251 : 1254;
    case QLocale::Azerbaijani:
        return loc.script() == QLocale::CyrillicScript ? 1251 : 1254;
    case QLocale::Greek:
        return 1253;
    case QLocale::Turkish:
        return 1254;
    case QLocale::Hebrew:
    case QLocale::Yiddish:
        return 1255;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
    case QLocale::Pashto:
    case QLocale::Sindhi:
    case QLocale::Uighur:
        return 1256;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 1257;
    case QLocale::Vietnamese:
        return 1258;
    case QLocale::Thai:
        return 874;
    case QLocale::Japanese:
        return 932;
    case QLocale::Korean:
        return 949;
    case QLocale::Chinese:
        if (loc.script() == QLocale::TraditionalChineseScript) return 950;
        switch (loc.territory()) {
        case QLocale::Taiwan:
        case QLocale::HongKong:
        case QLocale::Macau:
            return 950;
        default:
            return 936;
        }
    default:
        return 1252;
    }
}

std::string IconvName(int cp)
{
    switch (cp) {
    case CP_UTF8: return "UTF-8";
    case CP_UTF16LE: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case CP_ASCII: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 54936: return "GB18030";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "BIG5";
    default: break;
    }
    if (cp >= 28591 && cp <= 28599) return "ISO-8859-" + std::to_string(cp - 28590);
    if (cp == 28605) return "ISO-8859-15";
    return "CP" + std::to_string(cp);
}

// RAII over an iconv descriptor.
struct Iconv {
    iconv_t cd;
    Iconv(const std::string& to, const std::string& from) : cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (ok()) iconv_close(cd);
    }
    bool ok() const { return cd != (iconv_t)-1; }
};

// Runs iconv over the input; where it meets an input it cannot convert it
// writes `replacement` and skips one input unit of `unitSize` bytes.
// Appends to `out` at `used`; after the last block it also writes out the
// converter's held state. Linear in the input.
// Answers the number of input bytes left unread: an incomplete sequence at
// the end of a block that is not the last (`last` false).
size_t RunIconv(iconv_t cd, const char* in, size_t inLen, size_t unitSize, const QByteArray& replacement,
                QByteArray& out, size_t& used, bool last, size_t* replaced = nullptr)
{
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLen;
    auto ensure = [&](size_t extra) {
        if (size_t(out.size()) - used < extra)
            out.resize(qsizetype(std::max(size_t(out.size()) * 2, used + extra + 64)));
    };
    ensure(inLen + inLen / 2 + 16);
    while (srcLeft > 0) {
        ensure(16);
        char* dst = out.data() + used;
        size_t dstLeft = size_t(out.size()) - used;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = size_t(dst - out.data());
        if (r != size_t(-1)) continue;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EINVAL && !last) {
            return srcLeft;
        } else {
            // EILSEQ / EINVAL: an input unit the target cannot take
            const size_t n = std::min(unitSize, srcLeft);
            src += n;
            srcLeft -= n;
            ensure(size_t(replacement.size()));
            std::memcpy(out.data() + used, replacement.constData(), size_t(replacement.size()));
            used += size_t(replacement.size());
            if (replaced) ++*replaced;
        }
    }
    if (last) {
        // write out any state the converter still holds
        for (;;) {
            ensure(64);
            char* dst = out.data() + used;
            size_t dstLeft = size_t(out.size()) - used;
            const size_t r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
            used = size_t(dst - out.data());
            if (r == size_t(-1) && errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            break;
        }
    }
    return 0;
}

}  // namespace

int SystemAnsiCodePage()
{
    const int o = g_ansiOverride.load();
    if (o) return o;
    static const int cp = CodePageOfLocale(QLocale::system());
    return cp;
}

void SetSystemAnsiCodePageForTests(int codePage) { g_ansiOverride.store(codePage); }

namespace {

// Code pages whose first 128 codes are ASCII: text below 128 is copied
// byte for byte and only the other runs go through iconv.
bool AsciiCompatible(int cp)
{
    switch (cp) {
    case CP_ASCII: case 437: case 850: case 852: case 855: case 857: case 858: case 860: case 861:
    case 862: case 863: case 864: case 865: case 866: case 869: case 874: case 932: case 936:
    case 949: case 950: case 20866: case 21866: case 28605: case 54936:
        return true;
    default:
        return (cp >= 1250 && cp <= 1258) || (cp >= 28591 && cp <= 28599);
    }
}

// Encodes p[0..n) through `cd` (from "WCHAR_T"), appending at `used` and
// flushing the converter's state at the end. Lone surrogates hold no
// character and become "?". `replaced` (may be null) counts the "?" put
// in place of a character.
void EncodeRun(iconv_t cd, const char16_t* p, qsizetype n, const QByteArray& replacement, QByteArray& out,
               size_t& used, size_t* replaced = nullptr)
{
    // Code points in blocks, so a long text needs no second full-size copy.
    static_assert(sizeof(wchar_t) == 4, "WCHAR_T is UCS-4");
    constexpr qsizetype kBlock = 4096;
    wchar_t block[kBlock];
    qsizetype i = 0;
    do {
        qsizetype k = 0;
        while (i < n && k < kBlock) {
            char32_t c = p[i++];
            if (QChar::isHighSurrogate(c)) {
                if (i < n && QChar::isLowSurrogate(p[i])) {
                    c = QChar::surrogateToUcs4(char16_t(c), p[i++]);
                } else {
                    c = u'?';
                    if (replaced) ++*replaced;
                }
            } else if (QChar::isLowSurrogate(c)) {
                c = u'?';
                if (replaced) ++*replaced;
            }
            block[k++] = wchar_t(c);
        }
        RunIconv(cd, reinterpret_cast<const char*>(block), size_t(k) * sizeof(wchar_t), sizeof(wchar_t),
                 replacement, out, used, i >= n, replaced);
    } while (i < n);
}

// Length of the run of characters below 128 at the start of p[0..n),
// looked at 16 at a time (a loop the compiler makes into vector code).
qsizetype AsciiRun(const char16_t* p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 16 <= n; i += 16) {
        char16_t bits = 0;
        for (int k = 0; k < 16; ++k) bits |= p[i + k];
        if (bits >= 128) break;
    }
    while (i < n && p[i] < 128) ++i;
    return i;
}

// Copies n characters below 128 as bytes.
void NarrowAscii(const char16_t* p, qsizetype n, char* d)
{
    for (qsizetype k = 0; k < n; ++k) d[k] = char(p[k]);
}

// UTF-8 of p[0..n), appended to `out`. Pairs of surrogates give their
// character; a lone surrogate holds none and becomes "?".
void AppendUtf8(QByteArray& out, const char16_t* p, qsizetype n, size_t* replaced = nullptr)
{
    const qsizetype start = out.size();
    out.resize(start + 3 * n);  // a unit gives at most 3 bytes, a pair 4
    char* const begin = out.data();
    char* d = begin + start;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype ascii = AsciiRun(p + i, n - i);
        NarrowAscii(p + i, ascii, d);
        d += ascii;
        i += ascii;
        // then the characters up to the next one below 128
        while (i < n && p[i] >= 128) {
            const char16_t c = p[i++];
            if (c < 0x800) {
                *d++ = char(0xC0 | (c >> 6));
                *d++ = char(0x80 | (c & 0x3F));
            } else if (!QChar::isSurrogate(c)) {
                *d++ = char(0xE0 | (c >> 12));
                *d++ = char(0x80 | ((c >> 6) & 0x3F));
                *d++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(p[i])) {
                const char32_t u = QChar::surrogateToUcs4(c, p[i++]);
                *d++ = char(0xF0 | (u >> 18));
                *d++ = char(0x80 | ((u >> 12) & 0x3F));
                *d++ = char(0x80 | ((u >> 6) & 0x3F));
                *d++ = char(0x80 | (u & 0x3F));
            } else {
                *d++ = '?';
                if (replaced) ++*replaced;
            }
        }
    }
    out.resize(d - begin);
}

}  // namespace

QByteArray EncodeText(const QString& text, int codePage)
{
    QByteArray out;
    AppendEncodedText(out, text, codePage);
    return out;
}

namespace {

// AppendEncodedText, counting in `replaced` (may be null) the characters
// written as "?".
void AppendEncoded(QByteArray& out, QStringView text, int codePage, size_t* replaced)
{
    if (text.isEmpty()) return;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();

    if (codePage == CP_UTF8) {
        AppendUtf8(out, p, n, replaced);
        return;
    }

    // glibc converts from its internal UCS-4 ("WCHAR_T") in one step; from
    // UTF-16 it would take two, and every failing character would then cost
    // a re-conversion of a whole internal buffer.
    Iconv conv(IconvName(codePage), "WCHAR_T");
    if (!conv.ok()) {
        // an unknown code page: keep plain ASCII, everything else "?"
        out.reserve(out.size() + n);
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) ++i;
            out.append(c < 128 ? char(c) : '?');
            if (c >= 128 && replaced) ++*replaced;
        }
        return;
    }
    QByteArray replacement("?");
    if (codePage == CP_UTF16LE) replacement = QByteArray("?\0", 2);
    else if (codePage == 1201) replacement = QByteArray("\0?", 2);
    else if (codePage == 12000) replacement = QByteArray("?\0\0\0", 4);
    else if (codePage == 12001) replacement = QByteArray("\0\0\0?", 4);

    size_t used = size_t(out.size());
    if (!AsciiCompatible(codePage)) {
        EncodeRun(conv.cd, p, n, replacement, out, used, replaced);
        out.resize(qsizetype(used));
        return;
    }
    out.resize(qsizetype(used) + n + 16);
    qsizetype i = 0;
    while (i < n) {
        // a run below 128, copied as it is
        const qsizetype ascii = AsciiRun(p + i, n - i);
        if (ascii > 0) {
            if (size_t(out.size()) - used < size_t(ascii))
                out.resize(qsizetype(std::max(size_t(out.size()) * 2, used + size_t(ascii) + 16)));
            NarrowAscii(p + i, ascii, out.data() + used);
            used += size_t(ascii);
            i += ascii;
        }
        // a run of other characters, through iconv
        qsizetype j = i;
        while (j < n && p[j] >= 128) ++j;
        if (j > i) {
            EncodeRun(conv.cd, p + i, j - i, replacement, out, used, replaced);
            i = j;
        }
    }
    out.resize(qsizetype(used));
}

// What the encoder answered for each character of the basic plane in one
// code page: not asked yet, written as itself, or written as "?". Tables
// are made on first use and kept; the answers are atomic, so that a
// writer's thread and the journal check may ask at once.
class TEncodableTable {
public:
    enum : uint8_t { Unknown, Yes, No };
    explicit TEncodableTable(int codePage) : FCodePage(codePage) {}
    int CodePage() const { return FCodePage; }
    bool Can(char16_t c)
    {
        std::atomic<uint8_t>& a = FAnswers[c];
        uint8_t v = a.load(std::memory_order_relaxed);
        if (v == Unknown) {
            v = CanEncodeOne(QStringView(&c, 1)) ? Yes : No;
            a.store(v, std::memory_order_relaxed);
        }
        return v == Yes;
    }
    bool CanEncodeOne(QStringView unit) const
    {
        QByteArray bytes;
        size_t replaced = 0;
        AppendEncoded(bytes, unit, FCodePage, &replaced);
        return replaced == 0;
    }

private:
    const int FCodePage;
    std::atomic<uint8_t> FAnswers[0x10000] = {};
};

TEncodableTable& EncodableTable(int codePage)
{
    // Few code pages are ever asked about: a short list, looked through.
    static std::mutex lock;
    static std::vector<std::unique_ptr<TEncodableTable>> tables;
    static std::atomic<TEncodableTable*> last{nullptr};
    TEncodableTable* t = last.load(std::memory_order_acquire);
    if (t && t->CodePage() == codePage) return *t;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& table : tables)
        if (table->CodePage() == codePage) {
            last.store(table.get(), std::memory_order_release);
            return *table;
        }
    tables.push_back(std::make_unique<TEncodableTable>(codePage));
    last.store(tables.back().get(), std::memory_order_release);
    return *tables.back();
}

}  // namespace

void AppendEncodedText(QByteArray& out, QStringView text, int codePage)
{
    AppendEncoded(out, text, codePage, nullptr);
}

bool CanEncodeText(QStringView text, int codePage)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    const bool ascii = codePage == CP_UTF8 || AsciiCompatible(codePage);
    if (ascii) {
        // Most texts are plain ASCII: one look at all their characters
        // together (16 at a time) tells.
        char16_t bits = 0;
        qsizetype k = 0;
        for (; k + 16 <= n; k += 16)
            for (int j = 0; j < 16; ++j) bits |= p[k + j];
        for (; k < n; ++k) bits |= p[k];
        if (bits < 128) return true;
    }
    qsizetype i = ascii ? AsciiRun(p, n) : 0;
    if (codePage == CP_UTF8) {
        // Every character but a lone surrogate.
        for (; i < n; ++i) {
            if (QChar::isHighSurrogate(p[i]) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
                ++i;
            else if (QChar::isSurrogate(p[i]))
                return false;
        }
        return true;
    }
    TEncodableTable& table = EncodableTable(codePage);
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 128 && ascii) continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            // A character past the basic plane: asked each time (seldom met).
            if (!table.CanEncodeOne(QStringView(p + i, 2))) return false;
            ++i;
        } else if (QChar::isSurrogate(c) || !table.Can(c)) {
            return false;
        }
    }
    return true;
}

QString DecodeText(const QByteArray& bytes, int codePage)
{
    if (bytes.isEmpty()) return QString();
    if (codePage == CP_UTF8) return QString::fromUtf8(bytes);
    // One step from the code page to glibc's internal UCS-4, in blocks.
    Iconv conv("WCHAR_T", IconvName(codePage));
    if (!conv.ok()) return QString::fromLatin1(bytes);
    const wchar_t bad = 0xFFFD;
    const QByteArray replacement(reinterpret_cast<const char*>(&bad), sizeof bad);
    constexpr size_t kBlock = 1 << 16;
    QString result;
    result.reserve(bytes.size());
    QByteArray ucs;
    const char* p = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        size_t take = std::min(kBlock, left);
        const bool last = take == left;
        size_t used = 0;
        const size_t unread = RunIconv(conv.cd, p, take, 1, replacement, ucs, used, last);
        take -= unread;
        if (take == 0) take = std::min(left, size_t(16));  // never stall on a long incomplete run
        p += take;
        left -= take;
        result += QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), qsizetype(used / 4));
        WorkDone(qsizetype(take));
    }
    return result;
}

namespace {

bool IsValidUtf8Run(const uint8_t* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + size_t(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            const uint8_t cc = p[i + size_t(k)];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        i += size_t(len);
    }
    return true;
}

}  // namespace

bool IsValidUtf8(const QByteArray& bytes)
{
    // A piece at a time, each told to the work steps. A piece ends before
    // a byte that is no continuation byte: the pieces are valid exactly
    // when the whole is.
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t n = size_t(bytes.size());
    for (size_t i = 0; i < n;) {
        size_t end = std::min(n, i + size_t(kWorkPiece));
        while (end < n && (p[end] & 0xC0) == 0x80)
            ++end;
        if (!IsValidUtf8Run(p + i, end - i)) return false;
        WorkDone(qsizetype(end - i));
        i = end;
    }
    return true;
}

}  // namespace rtl
