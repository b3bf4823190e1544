// The sheet part of an .xlsx package, streamed: inflated on one thread,
// parsed into batches of cell events on a second, and formatted into the
// sheet writer on the caller's.
#include "formats/workbook/XlsxSheet.h"

#include "formats/workbook/NumberFormat.h"
#include "model/WorkSteps.h"
#include "model/rtl.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace workbook {
namespace xlsx {

namespace {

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
// Formula and Columns events come only when notes on the cells are asked for.
struct CellEvent {
    enum Kind : char { RowStart, RowEnd, Cell, Formula, Columns };
    Kind kind;
    char type;       // cell type: s, f (formula text), i (inline), b, e, d, n
    uint32_t index;  // row number (RowStart), column (Cell, Formula), first column (Columns)
    uint32_t style;  // cell style; RowStart: 1 for a hidden row; Columns: the last column
    uint32_t offset, length;  // the value's (Formula: the formula's) bytes in the batch's arena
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
    // Consumer side: the next item, null at the end. A consumer with a
    // work step in place (the caller's thread of a load in the window)
    // waits in stretches and runs the step when due between them.
    std::unique_ptr<T> TakeFull()
    {
        std::unique_lock<std::mutex> lock(m_);
        const auto ready = [&] { return !full_.empty() || ended_; };
        if (!WorkStepInPlace()) {
            cv_.wait(lock, ready);
        } else {
            while (!cv_.wait_for(lock, kStepWait, ready)) {
                lock.unlock();
                StepIfDue();
                lock.lock();
            }
        }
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
    // The longest stretch a consumer with a step waits without looking
    // whether the step is due.
    static constexpr std::chrono::milliseconds kStepWait{kWorkStepInterval / 4};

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
    // With `notes`, formulas, hidden rows and hidden columns are handed on too.
    SheetCollector(BatchQueue& queue, bool notes) : queue_(queue), notes_(notes) { batch_ = queue_.TakeFree(); }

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
            else if (notes_ && !inRow_ && std::strcmp(local, "col") == 0)
                HiddenColumns(atts);
            break;
        case 'f':
            if (local[1] == 0 && inCell_ && notes_ && !inFormula_ && batch_) {
                inFormula_ = true;
                // Its text goes into the arena after what the cell put there
                // so far (its value, when it came first).
                formulaStart_ = batch_->arena.size();
            }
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
        case 'f':
            if (local[1] == 0 && inFormula_)
                EndFormula();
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
        if (inFormula_ && formulaStart_ != size_t(-1) && batch_) {
            if (batch_->arena.size() - formulaStart_ + size_t(len) > (size_t(1) << 16))
                formulaStart_ = size_t(-1);  // a formula this long is named without its text
            else
                batch_->arena.append(s, size_t(len));
            return;
        }
        if (!inValue_ || !hasValue_ || !batch_)
            return;
        if (batch_->arena.size() - valueStart_ + size_t(len) > (size_t(1) << 26)) {
            Fail(QStringLiteral("A cell of the workbook is too large to read."));
            return;
        }
        batch_->arena.append(s, size_t(len));
        valueEnd_ = batch_->arena.size();
    }

private:
    // The value's text goes straight into the batch; a second <v> or <is>
    // in one cell replaces the first (in its place, unless a formula's
    // text follows it there).
    void StartValue()
    {
        if (!batch_)
            return;
        if (hasValue_ && valueEnd_ == batch_->arena.size())
            batch_->arena.resize(valueStart_);
        hasValue_ = true;
        valueStart_ = valueEnd_ = batch_->arena.size();
    }

    void Emit(const CellEvent& e)
    {
        if (!batch_)
            return;
        batch_->events.push_back(e);
        if (batch_->events.size() >= Batch::kEvents || batch_->arena.size() >= Batch::kArena)
            NextBatch();
    }

    // Hands the full batch on. What the cell being read has put in the
    // arena so far (its value, and the text of the formula being read)
    // goes on into the next batch, once per cell: a cell that fills
    // batches again (only in badly nested XML) loses it, and copies of a
    // large value cannot pile up.
    void NextBatch()
    {
        const bool carry = inCell_ && !carried_;
        const bool value = carry && hasValue_;
        const bool formula = carry && inFormula_ && formulaStart_ != size_t(-1);
        size_t from = batch_->arena.size();
        if (value)
            from = std::min(from, valueStart_);
        if (formula)
            from = std::min(from, formulaStart_);
        carry_.assign(batch_->arena, from, std::string::npos);
        carried_ = inCell_;
        queue_.PushFull(std::move(batch_));
        batch_ = queue_.TakeFree();
        if (!batch_) {
            Fail(QStringLiteral("stopped"));
            return;
        }
        batch_->arena += carry_;
        if (value) {
            valueStart_ -= from;
            valueEnd_ -= from;
        } else {
            hasValue_ = inValue_ = false;
            valueStart_ = valueEnd_ = 0;
        }
        formulaStart_ = formula ? formulaStart_ - from : size_t(-1);
    }

    static uint32_t Number(const char* s)
    {
        uint64_t v = 0;
        for (const char* p = s; *p >= '0' && *p <= '9'; ++p)
            v = std::min<uint64_t>(v * 10 + uint64_t(*p - '0'), 0xFFFFFFFF);
        return uint32_t(v);
    }

    static bool IsTrue(const char* s) { return s && (std::strcmp(s, "1") == 0 || std::strcmp(s, "true") == 0); }

    void StartRow(const char** atts)
    {
        uint32_t r = lastRow_ + 1;
        if (const char* rs = Attr(atts, "r"))
            r = Number(rs);
        lastRow_ = r;
        lastCol_ = 0;
        inRow_ = true;
        const uint32_t hidden = notes_ && IsTrue(Attr(atts, "hidden")) ? 1 : 0;
        Emit(CellEvent{CellEvent::RowStart, 0, r, hidden, 0, 0});
    }

    void HiddenColumns(const char** atts)
    {
        const char* min = Attr(atts, "min");
        const char* max = Attr(atts, "max");
        if (min && max && IsTrue(Attr(atts, "hidden")))
            Emit(CellEvent{CellEvent::Columns, 0, Number(min), Number(max), 0, 0});
    }

    void EndFormula()
    {
        inFormula_ = false;
        if (!batch_)
            return;
        uint32_t start = 0, length = 0;
        if (formulaStart_ != size_t(-1) && formulaStart_ <= batch_->arena.size()) {
            start = uint32_t(formulaStart_);
            length = uint32_t(batch_->arena.size() - formulaStart_);
        }
        Emit(CellEvent{CellEvent::Formula, 0, col_, 0, start, length});
    }

    void StartCell(const char** atts)
    {
        inCell_ = true;
        inFormula_ = false;
        hasValue_ = false;
        carried_ = false;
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
        if (!hasValue_ || !batch_ || valueStart_ > valueEnd_ || valueEnd_ > batch_->arena.size())
            return;
        Emit(CellEvent{CellEvent::Cell, type_, col_, style_, uint32_t(valueStart_), uint32_t(valueEnd_ - valueStart_)});
    }

    BatchQueue& queue_;
    const bool notes_;
    std::unique_ptr<Batch> batch_;
    bool inFormula_ = false;
    size_t formulaStart_ = size_t(-1);
    bool inRow_ = false, inCell_ = false, inValue_ = false, inInline_ = false, hasValue_ = false;
    int phonetic_ = 0;
    char type_ = 'n';
    uint32_t style_ = 0;
    uint32_t col_ = 0, lastCol_ = 0, lastRow_ = 0;
    size_t valueStart_ = 0, valueEnd_ = 0;  // the value's bytes in the arena
    std::string carry_;     // the bytes of the cell being read, on their way to the next batch
    bool carried_ = false;  // the cell being read went on into a new batch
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
                EndFormula();
                if (!w_.BeginRow(e.index))
                    return false;
                if (e.style)
                    w_.NoteRowHidden();
                break;
            case CellEvent::RowEnd:
                EndFormula();
                if (!w_.EndRow())
                    return false;
                break;
            case CellEvent::Cell:
                if (!Cell(e, arena + e.offset, arena + e.offset + e.length))
                    return false;
                break;
            case CellEvent::Formula:
                EndFormula();
                formulaColumn_ = e.index;
                formula_ = QStringLiteral("=") + QString::fromUtf8(arena + e.offset, qsizetype(e.length));
                if (e.length == 0)
                    formula_.clear();
                break;
            case CellEvent::Columns:
                w_.NoteColumnsHidden(e.index, e.style);
                break;
            }
        }
        return true;
    }

private:
    // A formula whose cell brought no value: it has no stored result.
    void EndFormula()
    {
        if (formulaColumn_ != 0)
            w_.NoteFormula(formulaColumn_, formula_, false);
        formulaColumn_ = 0;
    }

    bool Cell(const CellEvent& ev, const char* b, const char* e)
    {
        // The formula of this cell, when it has one.
        const bool formula = formulaColumn_ != 0 && formulaColumn_ == ev.index;
        if (!formula)
            EndFormula();
        formulaColumn_ = 0;
        w_.StartCell();
        const NumberFormat* fmt = ev.style < xf_.size() ? xf_[ev.style] : nullptr;
        if (!Write(ev, fmt, b, e)) {
            if (formula)
                w_.NoteFormula(ev.index, formula_, false);
            return !w_.Failed();
        }
        if (formula)
            w_.NoteFormula(ev.index, formula_, true);
        return w_.EndCell(ev.index);
    }

    // Writes the cell's text; false when it has none (an empty value), or
    // when the writer failed.
    bool Write(const CellEvent& ev, const NumberFormat* fmt, const char* b, const char* e)
    {
        QString& out = w_.CellText();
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
            if (ev.type == 'e')
                w_.NoteError(ev.index, s);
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
                NumberShown shown = GeneralShown(serial);
                if (fmt && !fmt->IsGeneral())
                    shown = fmt->AppendNumber(serial, date1904_, out);
                else
                    AppendGeneral(serial, out);
                w_.NoteNumber(ev.index, serial, date1904_, shown);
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
                return false;  // <v/>: no value
            if ((!fmt || fmt->IsGeneral()) && AppendGeneralText(b, e, out))
                break;
            double v = 0;
            if (*b == '+')
                ++b;
            auto r = std::from_chars(b, e, v);
            if (r.ec != std::errc() || r.ptr != e) {
                out += QString::fromUtf8(b, qsizetype(e - b));
            } else if (fmt) {
                w_.NoteNumber(ev.index, v, date1904_, fmt->AppendNumber(v, date1904_, out));
            } else {
                AppendGeneral(v, out);
                w_.NoteNumber(ev.index, v, date1904_, GeneralShown(v));
            }
            break;
        }
        }
        return true;
    }

    SheetWriter& w_;
    const std::vector<QString>& strings_;
    const std::vector<const NumberFormat*>& xf_;
    bool date1904_;
    uint32_t formulaColumn_ = 0;  // the column of the formula just read, 0 when none waits for its cell
    QString formula_;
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

}  // namespace

bool ExportSheet(const Package& pkg, const std::string& part, uint64_t limit, const SheetStyles& styles,
                 SheetWriter& writer, bool plain, bool& unsupported, QString& error)
{
    SheetFormatter formatter(writer, styles.strings, styles.xfFormats, styles.date1904);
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
        SheetCollector collector(queue, writer.WantsNotes());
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
    try {
        while (auto batch = queue.TakeFull()) {
            if (ok && !formatter.Consume(*batch)) {
                ok = false;
                queue.Stop();
            }
            queue.GiveBack(std::move(batch));
        }
    } catch (...) {
        // The step run while waiting, or the formatting, threw: the
        // threads stop before the error goes on.
        queue.Stop();
        parser.join();
        inflater.join();
        throw;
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

}  // namespace xlsx
}  // namespace workbook
