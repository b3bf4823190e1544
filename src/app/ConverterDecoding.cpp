// The converter's reading of text files: how the bytes of a file become
// its text and its lines (see Converter.h).
#include "app/Converter.h"

#include "model/rtl.h"
#include "model/rtl_memory.h"
#include "model/WorkSteps.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

namespace {

bool HasHighBytes(const char* p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL)
            return true;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) > 127)
            return true;
    return false;
}

// The whole of a text looked at for bytes above 127, a piece at a time.
bool TextHasHighBytes(const QByteArray& bytes)
{
    bool high = false;
    for (qsizetype from = 0; from < bytes.size() && !high; from += kWorkPiece) {
        const qsizetype n = std::min(kWorkPiece, bytes.size() - from);
        high = HasHighBytes(bytes.constData() + from, n);
        WorkDone(n);
    }
    return high;
}

// UTF-16 from `skip` on, decoded a piece at a time by one decoder (which
// carries a character cut between two pieces over, and skips a byte-order
// mark in front as a decoding of the whole does).
QString DecodeUtf16(const QByteArray& bytes, qsizetype skip, bool bigEndian)
{
    QStringDecoder dec(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    const qsizetype n = bytes.size() - skip;
    QString text(dec.requiredSpace(n), Qt::Uninitialized);
    QChar* end = text.data();
    InWorkPieces(n, [&](qsizetype from, qsizetype to) {
        end = dec.appendToBuffer(end, QByteArrayView(bytes.constData() + skip + from, to - from));
    });
    text.truncate(end - text.constData());
    return text;
}

}  // namespace

TTextLines TConverter::TextLines(const QString& text)
{
    TTextLines result;
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && p[end] != u'\r' && p[end] != u'\n')
            ++end;
        result.append(QStringView(p + start, end - start));
        WorkDone(end - start + 1);
        if (end < n && p[end] == u'\r' && end + 1 < n && p[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return result;
}

QStringList TConverter::SplitTextLines(const QString& text)
{
    return TextLines(text).ToStringList();
}

bool TConverter::SpacesToTabs(QString& line)
{
    bool changed = false;
    auto pass = [&](QChar second) {
        QChar* const s = line.data();
        const qsizetype n = line.size();
        qsizetype i = 0;
        while (i + 1 < n) {
            // A piece at a time, each told to the work steps.
            const qsizetype start = i, end = std::min(n - 1, i + kWorkPiece);
            for (; i < end;) {
                if (s[i] == u' ' && s[i + 1] == second && i > 0 && s[i - 1] != u' ' && s[i - 1] != u'\t') {
                    s[i] = u'\t';
                    changed = true;
                    i += 2;
                } else {
                    i += 1;
                }
            }
            WorkDone(i - start);
        }
    };
    pass(u' ');
    pass(u'$');
    return changed;
}

namespace {

// How the bytes of a text file are turned into text.
struct TDecodePlan {
    enum Kind { Nothing, Latin1, Utf8, Utf16LE, Utf16BE, CodePage } kind = Nothing;
    qsizetype skip = 0;  // bytes of a byte-order mark
    int codePage = 0;
};

TDecodePlan PlanDecoding(const QByteArray& bytes, const QString& encoding)
{
    QString e = rtl::UpperCase(encoding);
    if (e.isEmpty())
        e = QStringLiteral("UTF8");
    const int ansi = rtl::SystemAnsiCodePage();
    TDecodePlan p;
    auto codePage = [&](int cp) {
        p.kind = TDecodePlan::CodePage;
        p.codePage = cp;
        return p;
    };
    if (e.contains(QStringLiteral("AUTO"))) {
        // A byte-order mark decides; then a file that is valid UTF-8 and
        // holds bytes above 127 is UTF-8; everything else is read in the
        // system ANSI code page (pure ASCII reads the same either way).
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            p.kind = TDecodePlan::Utf8;
            p.skip = 3;
        } else if (bytes.startsWith("\xFF\xFE")) {
            p.kind = TDecodePlan::Utf16LE;
            p.skip = 2;
        } else if (bytes.startsWith("\xFE\xFF")) {
            p.kind = TDecodePlan::Utf16BE;
            p.skip = 2;
        } else if (!TextHasHighBytes(bytes)) {
            p.kind = TDecodePlan::Latin1;
        } else if (rtl::IsValidUtf8(bytes)) {
            p.kind = TDecodePlan::Utf8;
        } else {
            return codePage(ansi);
        }
        return p;
    }
    if (e.contains(QStringLiteral("UTF8"))) {
        // UTF-8; bytes that are not UTF-8 are read in the ANSI code page.
        const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        if (!TextHasHighBytes(bytes)) {
            p.kind = TDecodePlan::Latin1;
        } else if (rtl::IsValidUtf8(skip ? bytes.mid(skip) : bytes)) {
            p.kind = TDecodePlan::Utf8;
            p.skip = skip;
        } else {
            return codePage(ansi);
        }
        return p;
    }
    if (e.contains(QStringLiteral("WEST")))
        return codePage(ansi);
    if (e.contains(QStringLiteral("UNICODE"))) {
        p.kind = TDecodePlan::Utf16LE;
        p.skip = bytes.startsWith("\xFF\xFE") ? 2 : 0;
        return p;
    }
    if (e.contains(QStringLiteral("HEBREW")))
        return codePage(1255);
    if (e.contains(QStringLiteral("JAPAN")))
        return codePage(932);
    if (e.contains(QStringLiteral("POL")))
        return codePage(1250);
    return p;  // no known reading: nothing is read
}

QString DecodeWhole(const QByteArray& bytes, const TDecodePlan& p)
{
    const char* data = bytes.constData() + p.skip;
    const qsizetype size = bytes.size() - p.skip;
    switch (p.kind) {
    case TDecodePlan::Latin1: return QString::fromLatin1(data, size);
    case TDecodePlan::Utf8: return QString::fromUtf8(data, size);
    case TDecodePlan::Utf16LE: return DecodeUtf16(bytes, p.skip, false);
    case TDecodePlan::Utf16BE: return DecodeUtf16(bytes, p.skip, true);
    case TDecodePlan::CodePage: return rtl::DecodeText(bytes, p.codePage);
    case TDecodePlan::Nothing: break;
    }
    return QString();
}

// A line of bytes that are all below 128, or Latin-1: one character a
// byte, written straight into the lines' block.
void AppendLatin1Line(TTextLines& lines, const char* line, qsizetype length)
{
    QChar* out = lines.BeginLine(length);
    InWorkPieces(length, [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            out[k] = QChar(uchar(line[k]));
    });
    lines.EndLine(out + length);
}

// A line of UTF-8, decoded straight into the lines' block by one decoder
// (which carries a character cut between two pieces over, and drops a
// byte-order mark in front as QString::fromUtf8 does). UTF-8 never takes
// more characters than bytes.
void AppendUtf8Line(TTextLines& lines, const char* line, qsizetype length)
{
    QStringDecoder dec(QStringConverter::Utf8);
    QChar* out = lines.BeginLine(length);
    InWorkPieces(length, [&](qsizetype from, qsizetype to) {
        out = dec.appendToBuffer(out, QByteArrayView(line + from, to - from));
    });
    lines.EndLine(out);
}

// Splits ASCII-compatible bytes into lines at CR LF, CR or LF and decodes
// each line on its own, straight into the lines' blocks (no copy of the
// whole text, no text of its own per line); what is split is told to the
// work steps.
TTextLines SplitByteLines(const QByteArray& bytes, const TDecodePlan& p)
{
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    auto find = [&](char c, qsizetype from, qsizetype to) -> qsizetype {
        const void* hit = from < to ? std::memchr(d + from, c, size_t(to - from)) : nullptr;
        return hit ? static_cast<const char*>(hit) - d : to;
    };
    TTextLines result;
    qsizetype start = p.skip;
    qsizetype nextLF = -1;  // the first line feed at or after start (n when none)
    while (start < n) {
        if (nextLF < start)
            nextLF = find('\n', start, n);
        const qsizetype end = find('\r', start, nextLF);  // a CR before the LF ends the line
        const char* lineStart = d + start;
        const qsizetype length = end - start;
        if (p.kind == TDecodePlan::Utf8 && HasHighBytes(lineStart, length))
            AppendUtf8Line(result, lineStart, length);
        else  // Latin-1, or UTF-8 that is plain ASCII
            AppendLatin1Line(result, lineStart, length);
        WorkDone(1);  // its line break
        if ((result.size() & 4095) == 0)
            rtl::AdviseHeapGrowth();
        start = (end + 1 < n && d[end] == '\r' && d[end + 1] == '\n') ? end + 2 : end + 1;
    }
    return result;
}

}  // namespace

namespace {

// Reads a whole file and decides how its bytes decode.
bool ReadAndPlan(const QString& fileName, const QString& encoding, QByteArray& bytes,
                 TDecodePlan& plan, QString& error)
{
    if (!rtl::ReadWholeFile(fileName, bytes, error))
        return false;
    plan = PlanDecoding(bytes, encoding);
    return true;
}

}  // namespace

bool TConverter::ReadTextFile(const QString& fileName, const QString& encoding, QString& text,
                              bool& readNothing, QString& error)
{
    QByteArray bytes;
    TDecodePlan plan;
    if (!ReadAndPlan(fileName, encoding, bytes, plan, error))
        return false;
    readNothing = plan.kind == TDecodePlan::Nothing;
    if (!readNothing)
        text = DecodeWhole(bytes, plan);
    return true;
}

bool TConverter::ReadTextLines(const QString& fileName, const QString& encoding, TTextLines& result,
                               bool& readNothing, QString& error)
{
    QByteArray bytes;
    TDecodePlan plan;
    if (!ReadAndPlan(fileName, encoding, bytes, plan, error))
        return false;
    readNothing = plan.kind == TDecodePlan::Nothing;
    if (readNothing)
        return true;
    StepNow();
    if (plan.kind == TDecodePlan::Latin1 || plan.kind == TDecodePlan::Utf8) {
        result = SplitByteLines(bytes, plan);
    } else {
        const QString text = DecodeWhole(bytes, plan);
        bytes = QByteArray();
        result = TextLines(text);
    }
    return true;
}

bool TConverter::ReadTextLines(const QString& fileName, const QString& encoding, QStringList& result,
                               bool& readNothing, QString& error)
{
    TTextLines lines;
    if (!ReadTextLines(fileName, encoding, lines, readNothing, error))
        return false;
    if (!readNothing)
        result = lines.ToStringList();
    return true;
}
