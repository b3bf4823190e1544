#include "app/SourceLines.h"

#include "model/WorkSteps.h"
#include "model/rtl_memory.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A block is closed once its data (the ends of its lines and their text)
// reaches this size: only its last line can make it larger.
constexpr qsizetype kBlockBytes = 64 * 1024;
// A larger block (one that ends in a huge line) is not opened to give the
// beginning of one of its lines: it is read up to the characters given,
// in pieces of kHeadPiece.
constexpr qsizetype kOpenBlockBytes = kWorkPiece;
constexpr qsizetype kHeadPiece = 64 * 1024;
// Fast compression: the text is written once and read rarely.
constexpr int kCompressionLevel = 1;
// Raw deflate data: no header and no checksum (the data never leaves the
// process).
constexpr int kWindowBits = -15;

// One deflate stream for every block of a store, reset between blocks (a
// stream of its own per block would allocate its tables each time). A
// block's data is handed over a piece at a time, so that a block of one
// huge line is compressed in pieces with a work step between them; the
// result is one deflate stream all the same.
class TDeflater {
public:
    TDeflater() { FReady = deflateInit2(&FStream, kCompressionLevel, Z_DEFLATED, kWindowBits, 8,
                                        Z_DEFAULT_STRATEGY) == Z_OK; }
    ~TDeflater()
    {
        if (FReady)
            deflateEnd(&FStream);
    }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // A block of `size` bytes begins; false when it cannot be compressed.
    bool Begin(qsizetype size)
    {
        FOk = FReady && deflateReset(&FStream) == Z_OK;
        if (FOk) {
            FOut.resize(qsizetype(deflateBound(&FStream, uLong(size))));
            rtl::AdviseLargeBlock(FOut.data(), size_t(FOut.size()));
        }
        return FOk;
    }
    // The next piece of the block's data.
    void Add(const char* data, qsizetype n) { Run(data, n, Z_NO_FLUSH); }
    // The block compressed (exactly as large as its compressed data), or a
    // null array when it could not be.
    QByteArray Finish()
    {
        Run(nullptr, 0, Z_FINISH);
        if (!FOk)
            return QByteArray();
        const qsizetype size = qsizetype(FStream.total_out);
        if (size < kWorkPiece)  // the buffer serves the next block
            return QByteArray(FOut.constData(), size);
        // A large block takes the buffer itself, shrunk in place, rather
        // than a copy that would set up its pages anew.
        FOut.truncate(size);
        FOut.squeeze();
        return std::exchange(FOut, QByteArray());
    }

private:
    void Run(const char* data, qsizetype n, int flush)
    {
        if (!FOk)
            return;
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        FStream.avail_in = uInt(n);
        for (;;) {
            const qsizetype used = qsizetype(FStream.total_out);
            if (FOut.size() - used < 64)
                FOut.resize(std::max(2 * FOut.size(), used + 4096));
            FStream.next_out = reinterpret_cast<Bytef*>(FOut.data() + used);
            FStream.avail_out = uInt(std::min<qsizetype>(FOut.size() - used, UINT_MAX));
            const int result = deflate(&FStream, flush);
            if (result == Z_STREAM_END)
                return;
            if (result != Z_OK && result != Z_BUF_ERROR) {
                FOk = false;
                return;
            }
            // Done with the input (and, when finishing, with the output).
            if (FStream.avail_in == 0 && flush == Z_NO_FLUSH && FStream.avail_out > 0)
                return;
        }
    }

    z_stream FStream{};
    bool FReady = false;
    bool FOk = false;
    QByteArray FOut;
};

// A block's data read back in order, a piece of at most `piece` bytes at
// a time: a block of one huge line is inflated in pieces too.
class TBlockReader {
public:
    TBlockReader(const QByteArray& data, bool packed, qsizetype piece = kWorkPiece)
        : FData(data), FPacked(packed), FPieceSize(piece)
    {
        FOk = !FPacked || inflateInit2(&FStream, kWindowBits) == Z_OK;
        if (FPacked && FOk) {
            FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(FData.constData()));
            FStream.avail_in = uInt(FData.size());
        }
    }
    ~TBlockReader()
    {
        if (FPacked && FOk)
            inflateEnd(&FStream);
    }
    TBlockReader(const TBlockReader&) = delete;
    TBlockReader& operator=(const TBlockReader&) = delete;

    // The next bytes, at most `most` of them; empty at the end of the data
    // (or where it does not inflate).
    QByteArrayView Next(qsizetype most)
    {
        if (!FPacked) {
            const qsizetype n = std::min(most, FData.size() - FAt);
            FAt += n;
            return QByteArrayView(FData.constData() + FAt - n, n);
        }
        if (FAt == FHeld && FOk && !FEnded) {
            FPiece.resize(FPieceSize);
            FStream.next_out = reinterpret_cast<Bytef*>(FPiece.data());
            FStream.avail_out = uInt(FPiece.size());
            const int result = inflate(&FStream, Z_NO_FLUSH);
            FEnded = result == Z_STREAM_END;
            FOk = result == Z_OK || FEnded;
            FAt = 0;
            FHeld = FPiece.size() - qsizetype(FStream.avail_out);
        }
        const qsizetype n = std::min(most, FHeld - FAt);
        FAt += n;
        return QByteArrayView(FPiece.constData() + FAt - n, n);
    }
    // Exactly `n` bytes to `out`; false when the data ends before.
    bool Read(char* out, qsizetype n)
    {
        while (n > 0) {
            const QByteArrayView piece = Next(n);
            if (piece.isEmpty())
                return false;
            std::memcpy(out, piece.data(), size_t(piece.size()));
            out += piece.size();
            n -= piece.size();
        }
        return true;
    }
    // Passes over the next `n` bytes; false when the data ends before.
    bool Skip(qsizetype n)
    {
        while (n > 0) {
            const QByteArrayView piece = Next(n);
            if (piece.isEmpty())
                return false;
            n -= piece.size();
        }
        return true;
    }

private:
    const QByteArray& FData;
    const bool FPacked;
    const qsizetype FPieceSize;
    z_stream FStream{};
    bool FOk = false;
    bool FEnded = false;
    QByteArray FPiece;   // what was inflated last
    qsizetype FAt = 0;   // read up to here (of FData, or of FPiece)
    qsizetype FHeld = 0;  // the bytes of FPiece inflated
};

// The size of a line in UTF-8 and its width in columns (see
// TSourceLines::Columns). Bytes is -1 when decoding that UTF-8 would not
// give the line back: a surrogate without its pair, or a byte-order mark
// in front (the decoder drops it).
struct TLineSize {
    qsizetype Bytes = 0;
    qsizetype Columns = 0;
};

TLineSize SizeOf(QStringView s)
{
    constexpr qsizetype tab = TSourceLines::kTabColumns;
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    bool odd = n > 0 && p[0] == 0xFEFF;
    qsizetype size = 0;
    qsizetype columns = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            size += 1;
            columns = c == u'\t' ? (columns / tab + 1) * tab : columns + 1;
            continue;
        }
        ++columns;
        if (c < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                size += 4;
                ++i;
            } else {
                odd = true;
            }
        } else if (QChar::isLowSurrogate(c)) {
            odd = true;
        } else {
            size += 3;
        }
    }
    return {odd ? -1 : size, columns};
}

// The UTF-16 size of UTF-8 as the store writes it (whole characters):
// one unit for each character, two for one of four bytes.
qsizetype Utf16Size(QByteArrayView utf8)
{
    qsizetype n = 0;
    for (const char c : utf8)
        n += qsizetype((uchar(c) & 0xC0) != 0x80) + qsizetype(uchar(c) >= 0xF0);
    return n;
}

// TSourceLines::Head() of a line whose UTF-8 begins with `utf8`: the
// whole line, or at least the characters given and the next one. `chars`
// is the line's length when known (then `utf8` may stop past the
// characters given), or -1 to count what follows them in `utf8`.
TSourceLines::THead HeadOfUtf8(QByteArrayView utf8, qsizetype most, qsizetype chars)
{
    if (utf8.size() <= most)  // the whole line: no character takes less than a byte
        return {QString::fromUtf8(utf8), 0};
    qsizetype at = 0;
    qsizetype units = 0;
    while (at < utf8.size()) {
        const auto c = uchar(utf8[at]);
        const qsizetype bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const qsizetype n = bytes == 4 ? 2 : 1;
        if (units + n > most || at + bytes > utf8.size())
            break;
        at += bytes;
        units += n;
    }
    return {QString::fromUtf8(utf8.first(at)), chars < 0 ? Utf16Size(utf8.sliced(at)) : chars - units};
}

// A block opened: the end of each of its `count` lines (qsizetype each,
// counted from the start of the text), then the text.
qsizetype EndAt(const QByteArray& open, qsizetype k)
{
    qsizetype end = 0;
    const qsizetype at = k * qsizetype(sizeof end);
    if (at + qsizetype(sizeof end) <= open.size())
        std::memcpy(&end, open.constData() + at, sizeof end);
    return end;
}

// Writes a block's data to `sink` a piece at a time: the end of each of
// its lines, then their text in UTF-8 (`sizes`: each line's size in
// UTF-8, 0 for a line kept aside). A line is encoded a piece at a time
// too, never cutting a pair of surrogates; each piece is told to the work
// steps.
template <class TSink>
void WriteBlock(const TTextLines& lines, qsizetype first, const QList<qsizetype>& sizes, QByteArray& staged,
                TSink sink)
{
    const qsizetype count = sizes.size();
    staged.resize(count * qsizetype(sizeof(qsizetype)));
    qsizetype end = 0;
    for (qsizetype k = 0; k < count; ++k) {
        end += sizes[k];
        std::memcpy(staged.data() + k * qsizetype(sizeof end), &end, sizeof end);
    }
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    auto flush = [&] {
        sink(staged.constData(), staged.size());
        WorkDone(staged.size());
        staged.resize(0);
    };
    for (qsizetype k = 0; k < count; ++k) {
        if (sizes[k] == 0)
            continue;
        const QStringView line = lines.view(first + k);
        for (qsizetype from = 0; from < line.size();) {
            const qsizetype to = TextPieceEnd(line, from);
            const qsizetype at = staged.size();
            staged.resize(at + 3 * (to - from));
            char* out = encoder.appendToBuffer(staged.data() + at, line.mid(from, to - from));
            staged.truncate(out - staged.constData());
            if (staged.size() >= kWorkPiece)
                flush();
            from = to;
        }
    }
    flush();
}

}  // namespace

TSourceLines::TSourceLines(const TTextLines& lines)
{
    FCount = lines.size();
    TDeflater deflater;
    QList<qsizetype> sizes;
    QByteArray staged;
    qsizetype i = 0;
    while (i < FCount) {
        // The lines of the block and their sizes first, so that the ends of
        // its lines can go ahead of their text.
        const qsizetype first = i;
        sizes.clear();
        qsizetype text = 0;
        TWidest widest;
        while (i < FCount && (i == first || sizes.size() * qsizetype(sizeof(qsizetype)) + text < kBlockBytes)) {
            const TLineSize line = SizeOf(lines.view(i));
            qsizetype size = line.Bytes;
            if (size < 0) {
                FOdd.insert(i, lines.at(i));
                size = 0;
            }
            if (widest.Line < 0 || line.Columns > widest.Columns)
                widest = {i, line.Columns};
            sizes.append(size);
            text += size;
            ++i;
        }
        TBlock b;
        b.First = first;
        b.Widest = widest;
        b.Size = sizes.size() * qsizetype(sizeof(qsizetype)) + text;
        if (deflater.Begin(b.Size)) {
            WriteBlock(lines, first, sizes, staged, [&](const char* data, qsizetype n) { deflater.Add(data, n); });
            b.Data = deflater.Finish();
        }
        b.Packed = !b.Data.isNull();
        b.LastChars = lines.view(i - 1).size();
        if (!b.Packed) {  // cannot be compressed: kept as it is
            b.Data.reserve(b.Size);
            WriteBlock(lines, first, sizes, staged, [&](const char* data, qsizetype n) { b.Data.append(data, n); });
        }
        FBlocks.append(b);
    }
}

qsizetype TSourceLines::BlockOf(qsizetype i) const
{
    const auto after = std::upper_bound(FBlocks.cbegin(), FBlocks.cend(), i,
                                        [](qsizetype line, const TBlock& b) { return line < b.First; });
    return qsizetype(after - FBlocks.cbegin()) - 1;
}

qsizetype TSourceLines::LinesIn(qsizetype block) const
{
    const qsizetype next = block + 1 < FBlocks.size() ? FBlocks.at(block + 1).First : FCount;
    return next - FBlocks.at(block).First;
}

const QByteArray& TSourceLines::Open(qsizetype block) const
{
    if (FOpenBlock != block) {
        const TBlock& b = FBlocks.at(block);
        if (b.Packed) {
            FOpen.resize(b.Size);
            if (!TBlockReader(b.Data, true).Read(FOpen.data(), b.Size))
                FOpen.clear();  // gives empty lines
        } else {
            FOpen = b.Data;
        }
        FOpenBlock = block;
    }
    return FOpen;
}

QByteArrayView TSourceLines::LineIn(const QByteArray& open, qsizetype count, qsizetype k)
{
    const qsizetype head = count * qsizetype(sizeof(qsizetype));
    const qsizetype start = k > 0 ? EndAt(open, k - 1) : 0;
    const qsizetype end = EndAt(open, k);
    if (start < 0 || end < start || head + end > open.size())
        return {};
    return QByteArrayView(open.constData() + head + start, end - start);
}

QString TSourceLines::Line(qsizetype i) const
{
    if (!FOdd.isEmpty()) {
        const auto odd = FOdd.constFind(i);
        if (odd != FOdd.constEnd())
            return *odd;
    }
    const qsizetype block = BlockOf(i);
    return QString::fromUtf8(LineIn(Open(block), LinesIn(block), i - FBlocks.at(block).First));
}

TSourceLines::THead TSourceLines::Head(qsizetype i, qsizetype most) const
{
    if (!FOdd.isEmpty()) {
        const auto odd = FOdd.constFind(i);
        if (odd != FOdd.constEnd())
            return HeadOf(*odd, most);
    }
    const qsizetype block = BlockOf(i);
    const TBlock& b = FBlocks.at(block);
    const qsizetype k = i - b.First;
    if (FOpenBlock != block && b.Size > kOpenBlockBytes)
        return HeadRead(block, k, most);
    const qsizetype count = LinesIn(block);
    const QByteArray& open = Open(block);
    return HeadOfUtf8(LineIn(open, count, k), most, k == count - 1 && !open.isEmpty() ? b.LastChars : -1);
}

TSourceLines::THead TSourceLines::HeadOf(QStringView line, qsizetype most)
{
    qsizetype n = std::clamp<qsizetype>(most, 0, line.size());
    if (n > 0 && n < line.size() && line.at(n - 1).isHighSurrogate() && line.at(n).isLowSurrogate())
        --n;
    return {line.first(n).toString(), line.size() - n};
}

TSourceLines::THead TSourceLines::HeadRead(qsizetype block, qsizetype k, qsizetype most) const
{
    const TBlock& b = FBlocks.at(block);
    const qsizetype count = LinesIn(block);
    TBlockReader reader(b.Data, b.Packed, kHeadPiece);
    std::vector<qsizetype> ends(static_cast<size_t>(count));
    if (!reader.Read(reinterpret_cast<char*>(ends.data()), count * qsizetype(sizeof(qsizetype))))
        return {};
    const qsizetype start = k > 0 ? ends[size_t(k - 1)] : 0;
    const qsizetype size = std::max<qsizetype>(0, ends[size_t(k)] - start);
    // The lines before the last are small (the block closed after them):
    // read whole. Of the last line, whose length is kept, the bytes of the
    // characters given (at most three a character) and of the next one.
    const bool last = k == count - 1;
    QByteArray bytes(last ? std::min(size, 3 * std::max<qsizetype>(most, 0) + 4) : size, Qt::Uninitialized);
    if (!reader.Skip(start) || !reader.Read(bytes.data(), bytes.size()))
        return {};
    return HeadOfUtf8(bytes, most, last ? b.LastChars : -1);
}

qsizetype TSourceLines::Columns(QStringView line)
{
    return SizeOf(line).Columns;
}

TSourceLines::TWidest TSourceLines::Widest() const
{
    TWidest widest;
    for (const TBlock& b : FBlocks)
        if (widest.Line < 0 || b.Widest.Columns > widest.Columns)
            widest = b.Widest;
    return widest;
}

TTextLines TSourceLines::TextLines() const
{
    // Each block read a piece at a time, its lines decoded straight into
    // the lines' blocks (a line of UTF-8 never takes more characters than
    // bytes); each piece is told to the work steps.
    TTextLines result;
    std::vector<qsizetype> ends;
    for (qsizetype block = 0; block < FBlocks.size(); ++block) {
        const TBlock& b = FBlocks.at(block);
        TBlockReader reader(b.Data, b.Packed);
        const qsizetype count = LinesIn(block);
        ends.resize(size_t(count));
        if (!reader.Read(reinterpret_cast<char*>(ends.data()), count * qsizetype(sizeof(qsizetype))))
            ends.assign(size_t(count), 0);
        qsizetype start = 0;
        for (qsizetype k = 0; k < count; ++k) {
            const auto odd = FOdd.isEmpty() ? FOdd.constEnd() : FOdd.constFind(b.First + k);
            if (odd != FOdd.constEnd()) {
                result.append(*odd);
                continue;
            }
            const qsizetype size = std::max<qsizetype>(0, ends[size_t(k)] - start);
            start = ends[size_t(k)];
            QStringDecoder decoder(QStringConverter::Utf8);
            QChar* out = result.BeginLine(size);
            for (qsizetype left = size; left > 0;) {
                const QByteArrayView piece = reader.Next(left);
                if (piece.isEmpty())
                    break;
                out = decoder.appendToBuffer(out, piece);
                left -= piece.size();
                if (size > kWorkPiece)
                    WorkDone(piece.size());
            }
            result.EndLine(out);
        }
        WorkDone(b.Size);
    }
    return result;
}

QStringList TSourceLines::Lines() const
{
    return TextLines().ToStringList();
}

bool TSourceLines::SharesWith(const TSourceLines& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() && other.IsEmpty();
    return FBlocks.constData() == other.FBlocks.constData();
}
