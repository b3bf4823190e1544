// The text of a QBJ file as its writer makes it (internal to the writer):
// the escaping of user text for XML and the sink that gathers the pieces
// of the lines.
#pragma once

#include "model/utils_file.h"

#include <QChar>
#include <QString>
#include <QStringBuilder>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace qbjtext {

inline bool NeedsXMLEscape(char16_t c)
{
    // Below 0x40: the control characters, "&", "<" and ">".
    constexpr uint64_t kLow = 0xFFFFFFFFull | (1ull << u'&') | (1ull << u'<') | (1ull << u'>');
    return c < 0x40 ? ((kLow >> c) & 1) != 0 : c >= 0xD800;
}

// Writes `s` as EscapeXML gives it, piece by piece, through
// put(const char16_t*, std::size_t).
template <class TPut>
void EscapeXMLTo(QStringView s, TPut&& put)
{
    static constexpr char16_t kSpace[] = u" ";
    const char16_t* p = s.utf16();
    const std::size_t n = std::size_t(s.size());
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = i;
        while (run < n && !NeedsXMLEscape(p[run])) ++run;
        if (run > i) put(p + i, run - i);
        if (run == n) return;
        i = run;
        const char16_t c = p[i];
        switch (c) {
        case u'&': put(u"&amp;", 5); break;
        case u'<': put(u"&lt;", 4); break;
        case u'>': put(u"&gt;", 4); break;
        case u'\t':
        case u'\n':
        case u'\r': put(p + i, 1); break;
        default:
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
                put(kSpace, 1);
            } else if (QChar::isHighSurrogate(c)) {
                if (i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                    put(p + i, 2);
                    ++i;
                } else {
                    put(kSpace, 1);
                }
            } else if (QChar::isLowSurrogate(c)) {
                put(kSpace, 1);
            } else {
                put(p + i, 1);
            }
        }
        ++i;
    }
}

// Where the lines of the current block go: a list of lines, or the file
// writer's text, each line followed by its line break. The pieces are
// gathered in a small buffer of the sink's own (it stays in the nearest
// cache), which gives a list each line as it ends and the file writer's
// text its contents when full and at Flush (the builder flushes before it
// hands a block back).
class TLineSink {
public:
    TLineSink() : FBuffer(kBuffer, u'\0'), FPos(FBuffer.data()), FEnd(FPos + FBuffer.size()) {}
    TLineSink(const TLineSink&) = delete;
    TLineSink& operator=(const TLineSink&) = delete;

    void Set(QStringList* lines)
    {
        FList = lines;
        FText = nullptr;
    }
    void Set(std::u16string* text)
    {
        FList = nullptr;
        FText = text;
    }
    // Lines (list) or characters (text) in the block so far.
    qsizetype Size() const
    {
        return FList ? FList->size() : qsizetype(FText->size()) + qsizetype(FPos - FBuffer.data());
    }
    // Adds one whole line.
    TLineSink& operator<<(QStringView line)
    {
        Line(line);
        return *this;
    }
    // The same for a literal, whose length is known as the code compiles.
    template <std::size_t N>
    TLineSink& operator<<(const char16_t (&line)[N])
    {
        Put(line);
        End();
        return *this;
    }
    template <class A, class B>
    TLineSink& operator<<(const QStringBuilder<A, B>& line)
    {
        Line(QString(line));
        return *this;
    }
    Q_ALWAYS_INLINE void Line(QStringView line)
    {
        Put(line);
        End();
    }
    void Lines(const QStringList& lines)
    {
        for (const QString& line : lines) Line(line);
    }
    // Adds a piece of the current line; End closes the line.
    template <std::size_t N>
    TLineSink& Put(const char16_t (&literal)[N])
    {
        Append(literal, N - 1);
        return *this;
    }
    Q_ALWAYS_INLINE TLineSink& Put(QStringView piece)
    {
        if (!piece.isEmpty()) Append(piece.utf16(), std::size_t(piece.size()));  // a null text has no data
        return *this;
    }
    // `text` as EscapeXML writes it.
    TLineSink& PutEscaped(QStringView text)
    {
        EscapeXMLTo(text, [this](const char16_t* p, std::size_t n) { Append(p, n); });
        return *this;
    }
    // The decimal digits of `n`.
    TLineSink& PutNumber(qint64 n)
    {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        Reserve(sizeof digits);
        for (const char* c = digits; c != end; ++c) *FPos++ = char16_t(*c);
        return *this;
    }
    Q_ALWAYS_INLINE void End()
    {
        if (FList) {
            *FList << QString(reinterpret_cast<const QChar*>(FBuffer.data()), FPos - FBuffer.data());
            FPos = FBuffer.data();
        } else {
            Append(TFileHelper::LineBreak.utf16(), std::size_t(TFileHelper::LineBreak.size()));
        }
    }
    // Moves the buffered text into the file writer's text.
    void Flush()
    {
        if (!FText) return;
        FText->append(FBuffer.data(), std::size_t(FPos - FBuffer.data()));
        FPos = FBuffer.data();
    }

private:
    static constexpr std::size_t kBuffer = 1024;

    // Every piece of every line passes here: kept inline, the rest apart.
    Q_ALWAYS_INLINE void Append(const char16_t* p, std::size_t n)
    {
        if (Q_UNLIKELY(std::size_t(FEnd - FPos) < n)) {
            AppendLong(p, n);
            return;
        }
        CopyChars(FPos, p, n);
        FPos += n;
    }
    // Most pieces are a few characters long: those are copied in two
    // overlapping moves of a fixed size, without a call.
    static Q_ALWAYS_INLINE void CopyChars(char16_t* to, const char16_t* from, std::size_t n)
    {
        char* d = reinterpret_cast<char*>(to);
        const char* s = reinterpret_cast<const char*>(from);
        const std::size_t bytes = n * sizeof(char16_t);
        if (bytes > 32) {
            std::memcpy(d, s, bytes);
        } else if (bytes > 16) {
            std::memcpy(d, s, 16);
            std::memcpy(d + bytes - 16, s + bytes - 16, 16);
        } else if (bytes > 8) {
            std::memcpy(d, s, 8);
            std::memcpy(d + bytes - 8, s + bytes - 8, 8);
        } else if (bytes > 4) {
            std::memcpy(d, s, 4);
            std::memcpy(d + bytes - 4, s + bytes - 4, 4);
        } else if (bytes > 0) {
            std::memcpy(d, s, 2);
            std::memcpy(d + bytes - 2, s + bytes - 2, 2);
        }
    }
    Q_NEVER_INLINE void AppendLong(const char16_t* p, std::size_t n)
    {
        Flush();
        if (FText && n > FBuffer.size()) {
            FText->append(p, n);
            return;
        }
        Reserve(n);
        std::memcpy(FPos, p, n * sizeof(char16_t));
        FPos += n;
    }
    Q_ALWAYS_INLINE void Reserve(std::size_t n)
    {
        if (Q_UNLIKELY(std::size_t(FEnd - FPos) < n)) Grow(n);
    }
    Q_NEVER_INLINE void Grow(std::size_t n)
    {
        Flush();  // a list's buffer keeps its line being made
        const std::size_t used = std::size_t(FPos - FBuffer.data());
        if (used + n > FBuffer.size()) FBuffer.resize(std::max(FBuffer.size() * 2, used + n));
        FPos = FBuffer.data() + used;
        FEnd = FBuffer.data() + FBuffer.size();
    }

    QStringList* FList = nullptr;
    std::u16string* FText = nullptr;
    std::u16string FBuffer;
    char16_t* FPos;
    char16_t* FEnd;
};

}  // namespace qbjtext
