#include "app/SourceLines.h"

#include <QStringEncoder>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A block is closed once its text reaches this size.
constexpr qsizetype kBlockBytes = 64 * 1024;
// Blocks packed between two calls of the step (about 4 MB of text).
constexpr qsizetype kBlocksPerStep = 64;
// Fast compression: the text is written once and read rarely.
constexpr int kCompressionLevel = 1;
// Raw deflate data: no header and no checksum (the data never leaves the
// process).
constexpr int kWindowBits = -15;

// One deflate stream for every block of a store, reset between blocks (a
// stream of its own per block would allocate its tables each time).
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

    // `data` compressed, or a null array when it cannot be.
    QByteArray Pack(const QByteArray& data)
    {
        if (!FReady || data.size() > qsizetype(UINT_MAX) || deflateReset(&FStream) != Z_OK)
            return QByteArray();
        const uLong bound = deflateBound(&FStream, uLong(data.size()));
        if (bound > UINT_MAX)
            return QByteArray();
        FOut.resize(qsizetype(bound));
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        FStream.avail_in = uInt(data.size());
        FStream.next_out = reinterpret_cast<Bytef*>(FOut.data());
        FStream.avail_out = uInt(bound);
        if (deflate(&FStream, Z_FINISH) != Z_STREAM_END)
            return QByteArray();
        // Exactly as large as the compressed data.
        return QByteArray(FOut.constData(), qsizetype(FStream.total_out));
    }

private:
    z_stream FStream{};
    bool FReady = false;
    QByteArray FOut;
};

// Compressed data of `size` bytes back (empty when it does not inflate).
QByteArray Unpack(const QByteArray& packed, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, kWindowBits) != Z_OK)
        return QByteArray();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(size);
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && qsizetype(z.total_out) == size;
    inflateEnd(&z);
    return whole ? out : QByteArray();
}

// The size of s in UTF-8, or -1 when decoding that UTF-8 would not give s
// back: a surrogate without its pair, or a byte-order mark in front (the
// decoder drops it).
qsizetype Utf8Size(QStringView s)
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    if (n > 0 && p[0] == 0xFEFF)
        return -1;
    qsizetype size = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            size += 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(p[i + 1]))
                return -1;
            size += 4;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return -1;
        } else {
            size += 3;
        }
    }
    return size;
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

}  // namespace

TSourceLines::TSourceLines(const TTextLines& lines, const std::function<void()>& step)
{
    FCount = lines.size();
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    TDeflater deflater;
    QList<qsizetype> sizes;
    QByteArray block;
    qsizetype i = 0;
    while (i < FCount) {
        // The lines of the block and their sizes first, so that the block
        // is laid out once.
        const qsizetype first = i;
        sizes.clear();
        qsizetype text = 0;
        while (i < FCount && (i == first || text < kBlockBytes)) {
            qsizetype size = Utf8Size(lines.view(i));
            if (size < 0) {
                FOdd.insert(i, lines.at(i));
                size = 0;
            }
            sizes.append(size);
            text += size;
            ++i;
        }
        const qsizetype count = i - first;
        const qsizetype head = count * qsizetype(sizeof(qsizetype));
        block.resize(head + text);
        char* const data = block.data();
        char* out = data + head;
        for (qsizetype k = 0; k < count; ++k) {
            if (sizes[k] > 0)
                out = encoder.appendToBuffer(out, lines.view(first + k));
            const qsizetype end = out - (data + head);
            std::memcpy(data + k * qsizetype(sizeof end), &end, sizeof end);
        }
        TBlock b;
        b.First = first;
        b.Size = block.size();
        b.Data = deflater.Pack(block);
        b.Packed = !b.Data.isNull();
        if (!b.Packed)  // too large to compress: kept as it is
            b.Data = QByteArray(block.constData(), block.size());
        FBlocks.append(b);
        if (step && FBlocks.size() % kBlocksPerStep == 0)
            step();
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
        FOpen = b.Packed ? Unpack(b.Data, b.Size) : b.Data;
        FOpenBlock = block;
    }
    return FOpen;
}

QString TSourceLines::LineIn(const QByteArray& open, qsizetype count, qsizetype k)
{
    const qsizetype head = count * qsizetype(sizeof(qsizetype));
    const qsizetype start = k > 0 ? EndAt(open, k - 1) : 0;
    return QString::fromUtf8(open.constData() + head + start, EndAt(open, k) - start);
}

QString TSourceLines::Line(qsizetype i) const
{
    if (!FOdd.isEmpty()) {
        const auto odd = FOdd.constFind(i);
        if (odd != FOdd.constEnd())
            return *odd;
    }
    const qsizetype block = BlockOf(i);
    return LineIn(Open(block), LinesIn(block), i - FBlocks.at(block).First);
}

TTextLines TSourceLines::TextLines() const
{
    TTextLines result;
    for (qsizetype block = 0; block < FBlocks.size(); ++block) {
        const TBlock& b = FBlocks.at(block);
        const QByteArray open = b.Packed ? Unpack(b.Data, b.Size) : b.Data;
        const qsizetype count = LinesIn(block);
        for (qsizetype k = 0; k < count; ++k) {
            const auto odd = FOdd.isEmpty() ? FOdd.constEnd() : FOdd.constFind(b.First + k);
            result.append(odd != FOdd.constEnd() ? *odd : LineIn(open, count, k));
        }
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
