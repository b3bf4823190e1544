#include "model/TextLines.h"

#include "model/rtl_memory.h"
#include "model/WorkSteps.h"

#include <algorithm>
#include <utility>

TTextLines::TTextLines(const QStringList& lines)
{
    for (const QString& line : lines)
        append(line);
}

TTextLines::TTextLines(std::initializer_list<QString> lines)
{
    for (const QString& line : lines)
        append(line);
}

TTextLines::TTextLines(const TTextLines& other)
    : FBlocks(other.FBlocks), FCount(other.FCount), FSkipped(other.FSkipped), FReleased(other.FReleased)
{
}

TTextLines& TTextLines::operator=(const TTextLines& other)
{
    if (this != &other) {
        FBlocks = other.FBlocks;
        FCount = other.FCount;
        FSkipped = other.FSkipped;
        FReleased = other.FReleased;
    }
    return *this;
}

TTextLines::TTextLines(TTextLines&& other) noexcept
    : FBlocks(std::move(other.FBlocks)), FCount(std::exchange(other.FCount, 0)),
      FSkipped(std::exchange(other.FSkipped, 0)), FReleased(std::exchange(other.FReleased, 0))
{
    other.FBlocks.clear();
}

TTextLines& TTextLines::operator=(TTextLines&& other) noexcept
{
    if (this != &other) {
        FBlocks = std::move(other.FBlocks);
        other.FBlocks.clear();
        FCount = std::exchange(other.FCount, 0);
        FSkipped = std::exchange(other.FSkipped, 0);
        FReleased = std::exchange(other.FReleased, 0);
    }
    return *this;
}

QStringList TTextLines::ToStringList() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(view(i).toString());
    return out;
}

QStringView TTextLines::view(qsizetype i) const
{
    if (i < 0 || i >= size())
        return {};
    const qsizetype g = i + FSkipped;
    const TBlock& b = FBlocks[std::size_t(g / kBlockLines)];
    if (b.Released)
        return {};
    const qsizetype k = g % kBlockLines;
    const qsizetype start = k == 0 ? 0 : b.Ends[std::size_t(k - 1)];
    return QStringView(b.Text).mid(start, b.Ends[std::size_t(k)] - start);
}

QString TTextLines::at(qsizetype i) const
{
    const QStringView v = view(i);
    if (v.isEmpty())
        return QString();
    QString& buffer = FBuffers[FNextBuffer];
    FNextBuffer = (FNextBuffer + 1) % kBuffers;
    if (!buffer.isDetached())
        buffer = QString();  // a caller still holds the text it gave out
    buffer.resize(v.size());
    std::copy(v.begin(), v.end(), buffer.data());
    return buffer;
}

TTextLines::TBlock& TTextLines::LastBlockWithRoom()
{
    // A block let go has no line ends left, so how many lines the last
    // block holds is counted from the lines appended.
    const qsizetype held = FBlocks.empty() ? kBlockLines : FCount - qsizetype(FBlocks.size() - 1) * kBlockLines;
    if (held == kBlockLines) {
        FBlocks.emplace_back();
        FBlocks.back().Ends.reserve(std::size_t(kBlockLines));
    } else if (FBlocks.back().Released) {
        // Lines follow a partly filled block that was let go: it is taken
        // up again, its old lines kept as empty ones so that every index
        // stays where it was.
        TBlock& b = FBlocks.back();
        b.Text = QString();
        b.Ends.reserve(std::size_t(kBlockLines));
        b.Ends.assign(std::size_t(held), 0);
        b.Released = false;
        --FReleased;
    }
    return FBlocks.back();
}

namespace {

// Room in `text` for `more` characters after its own: doubling, not line by
// line, as a text grows on append. The room of a huge line gets large pages.
void MakeRoom(QString& text, qsizetype more)
{
    const qsizetype at = text.size();
    if (text.capacity() >= at + more)
        return;
    text.reserve(std::max(at + more, 2 * text.capacity()));
    rtl::AdviseLargeBlock(text.data() + at, std::size_t(text.capacity() - at) * sizeof(QChar));
}

}  // namespace

void TTextLines::append(QStringView line)
{
    TBlock& b = LastBlockWithRoom();
    MakeRoom(b.Text, line.size());
    if (line.size() > kWorkPiece)  // a huge line: its copy takes a while
        InWorkPieces(line.size(), [&](qsizetype from, qsizetype to) { b.Text.append(line.mid(from, to - from)); });
    else
        b.Text.append(line);
    b.Ends.push_back(b.Text.size());
    ++FCount;
}

QChar* TTextLines::BeginLine(qsizetype most)
{
    TBlock& b = LastBlockWithRoom();
    const qsizetype at = b.Text.size();
    MakeRoom(b.Text, most);
    b.Text.resize(at + most);
    return b.Text.data() + at;
}

void TTextLines::EndLine(const QChar* end)
{
    TBlock& b = FBlocks.back();
    const qsizetype n = end - b.Text.constData();
    b.Text.truncate(n);
    b.Ends.push_back(n);
    ++FCount;
}

void TTextLines::removeFirst(qsizetype n)
{
    n = std::clamp<qsizetype>(n, 0, size());
    if (n == size()) {
        clear();
        return;
    }
    FSkipped += n;
    ReleaseBefore(0);
}

void TTextLines::ReleaseBefore(qsizetype i)
{
    const qsizetype g = std::clamp<qsizetype>(i, 0, size()) + FSkipped;
    const bool all = g >= FCount;
    for (; FReleased < FBlocks.size() && (all || qsizetype(FReleased + 1) * kBlockLines <= g); ++FReleased) {
        TBlock& b = FBlocks[FReleased];
        b.Text = QString();
        std::vector<qsizetype>().swap(b.Ends);
        b.Released = true;
    }
}

void TTextLines::clear()
{
    FBlocks.clear();
    FCount = 0;
    FSkipped = 0;
    FReleased = 0;
}

bool operator==(const TTextLines& a, const TTextLines& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.view(i) != b.view(i))
            return false;
    return true;
}
