// Reader of BIFF5/BIFF8 .xls workbooks: the workbook globals (sheets,
// active tab, date system, number formats, cell styles, shared strings)
// and the records of the active sheet are decoded here, from the stream
// that the compound file (CompoundFile.h) holds.
// libfreexl 1.0.6 is not called: it crashes (an invalid free inside
// freexl_open) on damaged files that fuzzing produced, and a damaged file
// must end with an error.
#include "formats/workbook/BiffRecords.h"
#include "formats/workbook/CompoundFile.h"
#include "formats/workbook/NumberFormat.h"
#include "formats/workbook/WorkbookInternal.h"

#include "model/WorkSteps.h"
#include "model/rtl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace workbook {

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

double F64(const uint8_t* p)
{
    uint64_t bits = uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

double RkValue(uint32_t rk)
{
    double v;
    if (rk & 2) {
        v = double(int32_t(rk) >> 2);
    } else {
        uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

// ------------------------------------------------------------- BIFF

struct Record {
    uint16_t type;
    const uint8_t* data;
    uint16_t len;
};

class RecordReader {
public:
    RecordReader(const QByteArray& stream, size_t pos)
        : p_(reinterpret_cast<const uint8_t*>(stream.constData())), size_(size_t(stream.size())), pos_(pos)
    {
    }
    // False at the end of the stream; `truncated` tells a record cut short.
    // Each record read is told to the work steps.
    bool Next(Record& r)
    {
        if (pos_ + 4 > size_)
            return false;
        r.type = U16(p_ + pos_);
        r.len = U16(p_ + pos_ + 2);
        if (pos_ + 4 + r.len > size_) {
            truncated_ = true;
            return false;
        }
        r.data = p_ + pos_ + 4;
        pos_ += 4 + size_t(r.len);
        work_.Add(4 + qsizetype(r.len));
        return true;
    }
    bool Truncated() const { return truncated_; }
    // Where the next record starts in the stream.
    size_t Position() const { return pos_; }

private:
    const uint8_t* p_;
    size_t size_;
    size_t pos_;
    bool truncated_ = false;
    TWorkTally work_;
};

// A BIFF8 unicode string of `cch` characters whose flags byte is at p,
// within `avail` bytes; rich-text and extended data are skipped.
QString Biff8String(const uint8_t* p, size_t avail, uint32_t cch)
{
    if (avail < 1)
        return QString();
    uint8_t flags = p[0];
    size_t pos = 1;
    if (flags & 0x08)
        pos += 2;  // rich-text run count
    if (flags & 0x04)
        pos += 4;  // extended data size
    QString s;
    bool wide = flags & 0x01;
    for (uint32_t i = 0; i < cch; ++i) {
        if (wide) {
            if (pos + 2 > avail)
                break;
            s += QChar(char16_t(U16(p + pos)));
            pos += 2;
        } else {
            if (pos + 1 > avail)
                break;
            s += QChar(char16_t(p[pos]));  // compressed: the low byte of UTF-16
            pos += 1;
        }
    }
    return s;
}

QString ByteString(const uint8_t* p, size_t avail, uint32_t cch, int codePage)
{
    size_t n = std::min<size_t>(cch, avail);
    return rtl::DecodeText(QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)),
                           codePage > 0 && codePage != 1200 ? codePage : 1252);
}

QString ErrorText(uint8_t code)
{
    switch (code) {
    case beNull: return QStringLiteral("#NULL!");
    case beDiv0: return QStringLiteral("#DIV/0!");
    case beValue: return QStringLiteral("#VALUE!");
    case beRef: return QStringLiteral("#REF!");
    case beName: return QStringLiteral("#NAME?");
    case beNum: return QStringLiteral("#NUM!");
    case beNA: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

struct Sheet {
    uint32_t offset;
    uint8_t type;  // 0 worksheet
    bool hidden;   // hidden or very hidden
    QString name;
};

// The shared string table: an SST record and its CONTINUE records. A
// string's characters may run on into the next record, which then starts
// with a new flags byte; formatting runs and extended data are skipped.
class SstReader {
public:
    void Add(const uint8_t* p, size_t n) { segments_.push_back({p, n}); }

    bool Read(std::vector<QString>& strings, uint64_t maxChars)
    {
        uint8_t head[8];
        if (!Bytes(head, 8))
            return segments_.empty();
        TWorkTally work;
        uint64_t chars = 0;
        while (!AtEnd()) {
            uint8_t h[3];
            if (!Bytes(h, 3))
                return false;
            uint32_t cch = U16(h);
            uint8_t flags = h[2];
            uint32_t runs = 0, ext = 0;
            uint8_t b[4];
            if (flags & 0x08) {
                if (!Bytes(b, 2))
                    return false;
                runs = U16(b);
            }
            if (flags & 0x04) {
                if (!Bytes(b, 4))
                    return false;
                ext = U32(b);
            }
            QString s;
            if (!Chars(cch, flags & 0x01, s))
                return false;
            if (!Skip(uint64_t(runs) * 4 + ext))
                return false;
            chars += uint64_t(s.size()) + 8;
            if (chars > maxChars)
                return false;
            work.Add(s.size() + 3);
            strings.push_back(std::move(s));
        }
        return true;
    }

private:
    bool AtEnd()
    {
        while (seg_ < segments_.size() && pos_ >= segments_[seg_].second) {
            ++seg_;
            pos_ = 0;
        }
        return seg_ >= segments_.size();
    }
    bool Bytes(uint8_t* out, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            if (AtEnd())
                return false;
            out[i] = segments_[seg_].first[pos_++];
        }
        return true;
    }
    bool Skip(uint64_t n)
    {
        while (n > 0) {
            if (AtEnd())
                return false;
            uint64_t take = std::min<uint64_t>(n, segments_[seg_].second - pos_);
            pos_ += size_t(take);
            n -= take;
        }
        return true;
    }
    bool Chars(uint32_t cch, bool wide, QString& s)
    {
        s.reserve(qsizetype(std::min<uint32_t>(cch, 1u << 16)));
        for (uint32_t i = 0; i < cch; ++i) {
            if (pos_ >= (seg_ < segments_.size() ? segments_[seg_].second : 0)) {
                // The characters go on in the next record, after a flags byte.
                ++seg_;
                pos_ = 0;
                if (seg_ >= segments_.size() || segments_[seg_].second == 0)
                    return false;
                wide = segments_[seg_].first[pos_++] & 0x01;
            }
            const std::pair<const uint8_t*, size_t>& g = segments_[seg_];
            if (wide) {
                if (pos_ + 2 > g.second)
                    return false;
                s += QChar(char16_t(U16(g.first + pos_)));
                pos_ += 2;
            } else {
                s += QChar(char16_t(g.first[pos_++]));
            }
        }
        return true;
    }

    std::vector<std::pair<const uint8_t*, size_t>> segments_;
    size_t seg_ = 0, pos_ = 0;
};

// ---------------------------------------------------------- the sheet

// The records that hold cells, each naming its row (0-based) in its first
// two bytes, and the length below which one holds none.
constexpr std::pair<uint16_t, uint16_t> kCellRecords[] = {
    {rtNumber, 14}, {rtRK, 10}, {rtMulRK, 12}, {rtBoolErr, 8},
    {rtFormula, 14}, {rtLabelSST, 6}, {rtLabel, 6}, {rtRString, 6},
};

// What a record is to the cells: none of them, a cell (or more), or one of
// a cell's kind too short to hold one.
enum class TCellRecord { None, Cell, Short };

TCellRecord CellRecordOf(const Record& r)
{
    for (const auto& [type, length] : kCellRecords)
        if (r.type == type)
            return r.len >= length ? TCellRecord::Cell : TCellRecord::Short;
    return TCellRecord::None;
}

bool IsCell(const Record& r) { return CellRecordOf(r) == TCellRecord::Cell; }
bool IsShortCell(const Record& r) { return CellRecordOf(r) == TCellRecord::Short; }

// Whether the eight bytes of a formula's result are a number.
bool IsNumberResult(const uint8_t* res)
{
    return U16(res + 6) != kResultNoNumber;
}

// How a walk over a sheet's records ended.
enum class TSheetEnd { Ended, Stopped, Truncated, Encrypted };

// Calls `f(record, after)` for each record of the sheet whose BOF record
// `sr` has just read, up to its EOF record, leaving out the records of the
// substreams within it (charts); `after` reads the records that follow.
// Stops when `f` answers false.
template <class F>
TSheetEnd WalkSheet(RecordReader sr, F&& f)
{
    int depth = 1;
    Record r;
    while (depth > 0 && sr.Next(r)) {
        switch (r.type) {
        case rtBOF:
            ++depth;
            break;
        case rtEOF:
            --depth;
            break;
        case rtFilePass:
            return TSheetEnd::Encrypted;
        default:
            break;
        }
        if (depth == 1 && !f(r, sr))
            return TSheetEnd::Stopped;
    }
    return depth > 0 ? TSheetEnd::Truncated : TSheetEnd::Ended;
}

// What a first walk over the sheet tells before its cells are read.
struct TSheetSurvey {
    bool rowsInOrder = true;      // the cell records go down the sheet
    bool formulaResults = false;  // a formula holds a stored result other than the empty text
};

TSheetSurvey SurveySheet(const RecordReader& sr)
{
    TSheetSurvey survey;
    uint16_t lastRow = 0;
    WalkSheet(sr, [&](const Record& r, const RecordReader&) {
        if (IsCell(r)) {
            const uint16_t row = U16(r.data);
            survey.rowsInOrder = survey.rowsInOrder && row >= lastRow;
            lastRow = row;
        }
        if (r.type == rtFormula && IsCell(r) && (IsNumberResult(r.data + 6) || r.data[6] != frEmptyText))
            survey.formulaResults = true;
        return true;
    });
    return survey;
}

// Writes the cells of the sheet's records through the sheet writer, in the
// order they are given; the rows must come in increasing order.
class SheetCells {
public:
    struct Globals {
        const std::vector<QString>& strings;
        const std::vector<const NumberFormat*>& xfFormats;
        bool biff8;
        bool date1904;
        int codePage;
    };

    SheetCells(SheetWriter& writer, const Globals& globals, const TSheetSurvey& survey)
        : w_(writer), g_(globals), formulaResults_(survey.formulaResults)
    {
    }

    // Reads one record of the sheet; `after` reads the records after it.
    // False when the sheet cannot be read (the message in Error()).
    bool Read(const Record& r, const RecordReader& after);
    // Ends the last row.
    bool Finish();
    QString Error() const { return error_.isEmpty() ? w_.Error() : error_; }

private:
    const NumberFormat* FormatOf(uint16_t xf) const { return xf < g_.xfFormats.size() ? g_.xfFormats[xf] : nullptr; }
    QString& BeginCell(uint32_t row0, bool& ok);
    bool Number(uint16_t row, uint16_t col, uint16_t xf, double v);
    bool Text(uint16_t row, uint16_t col, uint16_t xf, const QString& s);
    bool ErrorCell(uint16_t row, uint16_t col, const NumberFormat* format, uint8_t code);
    bool Formula(const uint8_t* d, const RecordReader& after);
    // The text of the STRING record after a formula (after a possible
    // shared-formula or array record); false when there is none.
    bool FormulaText(RecordReader look, QString& s) const;

    SheetWriter& w_;
    const Globals& g_;
    const bool formulaResults_;
    uint32_t currentRow_ = 0;  // 1-based, 0 before the first
    // Rows the sheet hides (0-based), from their ROW records, which come
    // before the cells of their rows.
    std::vector<bool> hiddenRows_;
    QString text_;
    QString error_;
};

QString& SheetCells::BeginCell(uint32_t row0, bool& ok)
{
    ok = true;
    const uint32_t row = row0 + 1;
    if (row != currentRow_) {
        if (currentRow_ != 0 && !w_.EndRow())
            ok = false;
        else if (!w_.BeginRow(row))
            ok = false;
        else if (row0 < hiddenRows_.size() && hiddenRows_[row0])
            w_.NoteRowHidden();
        currentRow_ = row;
    }
    w_.StartCell();
    return w_.CellText();
}

bool SheetCells::Number(uint16_t row, uint16_t col, uint16_t xf, double v)
{
    bool ok;
    QString& out = BeginCell(row, ok);
    if (!ok)
        return false;
    NumberShown shown = GeneralShown(v);
    if (const NumberFormat* f = FormatOf(xf))
        shown = f->AppendNumber(v, g_.date1904, out);
    else
        AppendGeneral(v, out);
    w_.NoteNumber(uint32_t(col) + 1, v, g_.date1904, shown);
    return w_.EndCell(uint32_t(col) + 1);
}

bool SheetCells::Text(uint16_t row, uint16_t col, uint16_t xf, const QString& s)
{
    bool ok;
    QString& out = BeginCell(row, ok);
    if (!ok)
        return false;
    if (const NumberFormat* f = FormatOf(xf))
        f->AppendText(s, out);
    else
        out += s;
    return w_.EndCell(uint32_t(col) + 1);
}

bool SheetCells::ErrorCell(uint16_t row, uint16_t col, const NumberFormat* format, uint8_t code)
{
    bool ok;
    QString& out = BeginCell(row, ok);
    if (!ok)
        return false;
    const QString error = ErrorText(code);
    if (format)
        format->AppendText(error, out);
    else
        out += error;
    w_.NoteError(uint32_t(col) + 1, error);
    return w_.EndCell(uint32_t(col) + 1);
}

bool SheetCells::FormulaText(RecordReader look, QString& s) const
{
    Record next;
    while (look.Next(next)) {
        if (next.type == rtString) {
            if (g_.biff8 && next.len >= 3)
                s = Biff8String(next.data + 2, next.len - 2u, U16(next.data));
            else if (!g_.biff8 && next.len >= 2)
                s = ByteString(next.data + 2, next.len - 2u, U16(next.data), g_.codePage);
            return true;
        }
        if (next.type != rtShrFmla && next.type != rtArray && next.type != rtTable)
            break;
    }
    return false;
}

bool SheetCells::Formula(const uint8_t* d, const RecordReader& after)
{
    const uint16_t row = U16(d), col = U16(d + 2), xf = U16(d + 4);
    const uint8_t* res = d + 6;
    // A boolean or an error is written through the first cell format of
    // the workbook (its text section), not the cell's own.
    if (IsNumberResult(res))
        return Number(row, col, xf, F64(res));
    switch (res[0]) {
    case frBoolean:
        return Text(row, col, 0, res[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    case frError:
        return ErrorCell(row, col, FormatOf(0), res[2]);
    case frEmptyText: {
        const bool ok = Text(row, col, xf, QString());
        // A sheet none of whose formulas holds another result was written
        // by a program that stores no results (Python's xlwt stores each
        // as the empty text): the cell holds none.
        if (ok && !formulaResults_)
            w_.NoteFormula(uint32_t(col) + 1, QString(), false);
        return ok;
    }
    case frText: {
        QString s;
        const bool found = FormulaText(after, s);
        const bool ok = Text(row, col, xf, s);
        if (ok && !found)
            w_.NoteFormula(uint32_t(col) + 1, QString(), false);
        return ok;
    }
    default:
        return true;
    }
}

bool SheetCells::Read(const Record& r, const RecordReader& after)
{
    if (IsShortCell(r))
        return true;
    const uint8_t* d = r.data;
    switch (r.type) {
    case rtNumber:
        return Number(U16(d), U16(d + 2), U16(d + 4), F64(d + 6));
    case rtRK:
        return Number(U16(d), U16(d + 2), U16(d + 4), RkValue(U32(d + 6)));
    case rtMulRK: {
        const uint16_t row = U16(d);
        uint16_t col = U16(d + 2);
        for (size_t p = 4; p + 6 <= size_t(r.len) - 2; p += 6, ++col)
            if (!Number(row, col, U16(d + p), RkValue(U32(d + p + 2))))
                return false;
        break;
    }
    case rtBoolErr: {
        if (d[7])
            return ErrorCell(U16(d), U16(d + 2), nullptr, d[6]);
        bool ok;
        QString& out = BeginCell(U16(d), ok);
        if (!ok)
            return false;
        out += d[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return w_.EndCell(uint32_t(U16(d + 2)) + 1);
    }
    case rtFormula:  // its cached result
        return Formula(d, after);
    case rtLabelSST:
    case rtLabel:
    case rtRString: {
        const uint16_t row = U16(d), col = U16(d + 2), xf = U16(d + 4);
        if (r.type == rtLabelSST) {
            const uint32_t index = r.len >= 10 ? U32(d + 6) : uint32_t(-1);
            if (index >= g_.strings.size()) {
                error_ = ErrCorrupt(QStringLiteral("a cell refers to a missing shared string"));
                return false;
            }
            text_ = g_.strings[index];
        } else if (r.len >= 8) {
            text_ = g_.biff8 ? Biff8String(d + 8, r.len - 8u, U16(d + 6))
                             : ByteString(d + 8, r.len - 8u, U16(d + 6), g_.codePage);
        } else {
            text_.clear();
        }
        return Text(row, col, xf, text_);
    }
    case rtRow:
        if (r.len >= 14 && (U16(d + 12) & kRowHidden) && w_.WantsNotes()) {
            const uint16_t row0 = U16(d);
            if (hiddenRows_.size() <= row0)
                hiddenRows_.resize(size_t(row0) + 1, false);
            hiddenRows_[row0] = true;
        }
        break;
    case rtColInfo:
        if (r.len >= 10 && (U16(d + 8) & kColumnHidden))
            w_.NoteColumnsHidden(uint32_t(U16(d)) + 1, uint32_t(U16(d + 2)) + 1);
        break;
    default:
        break;
    }
    return true;
}

bool SheetCells::Finish()
{
    return currentRow_ == 0 || w_.EndRow();
}

// Reads the cells of a sheet whose cell records do not go down the sheet
// (a program that wrote its header row last): first every other record,
// in file order, then the cell records by row, each row's in file order.
// The places of the cell records are sorted, not the records.
TSheetEnd ReadSheetByRows(const QByteArray& stream, const RecordReader& sr, SheetCells& cells)
{
    // Row << 48 | the record's offset: sorted, each row's in file order.
    constexpr int kRowShift = 48;
    std::vector<uint64_t> places;
    const TSheetEnd end = WalkSheet(sr, [&](const Record& r, const RecordReader& after) {
        if (!IsCell(r))
            return cells.Read(r, after);
        places.push_back(uint64_t(U16(r.data)) << kRowShift | uint64_t(after.Position() - 4 - r.len));
        return true;
    });
    if (end != TSheetEnd::Ended)
        return end;
    std::sort(places.begin(), places.end());
    for (const uint64_t place : places) {
        RecordReader rr(stream, size_t(place & ((uint64_t(1) << kRowShift) - 1)));
        Record r;
        if (!rr.Next(r) || !cells.Read(r, rr))
            return TSheetEnd::Stopped;
    }
    return TSheetEnd::Ended;
}

}  // namespace

bool ReadXls(const QByteArray& bytes, SheetWriter& writer, QString& error)
{
    CompoundFile cf;
    if (!cf.Open(bytes, error))
        return false;
    if (cf.Find(QStringLiteral("EncryptedPackage")) || cf.Find(QStringLiteral("EncryptionInfo"))) {
        error = ErrEncrypted();
        return false;
    }
    const CompoundFile::Entry* entry = cf.Find(QStringLiteral("Workbook"));
    if (!entry)
        entry = cf.Find(QStringLiteral("Book"));
    if (!entry) {
        error = ErrNotWorkbook();
        return false;
    }
    QByteArray stream;
    if (!cf.Read(*entry, stream)) {
        error = ErrCorrupt(QStringLiteral("workbook stream"));
        return false;
    }

    // Workbook globals.
    RecordReader rr(stream, 0);
    Record r;
    const bool gotBof = rr.Next(r);
    if (!gotBof || r.type != rtBOF || r.len < 4) {
        error = gotBof && (r.type == rtBOF2 || r.type == rtBOF3 || r.type == rtBOF4)
                    ? QStringLiteral("Workbooks of Excel 4 and older cannot be read; save the file in a newer format.")
                    : ErrCorrupt(QStringLiteral("no workbook start"));
        return false;
    }
    const bool biff8 = U16(r.data) == bvBiff8;
    if (!biff8 && U16(r.data) != bvBiff5) {
        error = QStringLiteral("This .xls version cannot be read; save the file in a newer format.");
        return false;
    }
    int codePage = 1252;
    bool date1904 = false;
    int activeTab = 0;
    std::vector<Sheet> sheets;
    std::unordered_map<int, QString> formatCodes;
    std::vector<int> xfFormat;
    bool ended = false;
    SstReader sst;
    bool inSst = false;
    while (rr.Next(r)) {
        const uint8_t* d = r.data;
        if (r.type == rtSST || (inSst && r.type == rtContinue)) {
            sst.Add(d, r.len);
            inSst = true;
            continue;
        }
        inSst = false;
        switch (r.type) {
        case rtEOF:
            ended = true;
            break;
        case rtFilePass:
            error = ErrEncrypted();
            return false;
        case rtCodePage:
            if (r.len >= 2)
                codePage = U16(d);
            break;
        case rtDateMode:
            if (r.len >= 2)
                date1904 = U16(d) == 1;
            break;
        case rtWindow1:
            if (r.len >= 12)
                activeTab = U16(d + 10);
            break;
        case rtBoundSheet:
            if (r.len >= 6 && sheets.size() < 65536) {
                QString name;
                if (r.len >= 8)
                    name = biff8 ? Biff8String(d + 7, r.len - 7u, d[6]) : ByteString(d + 7, r.len - 7u, d[6], codePage);
                sheets.push_back(Sheet{U32(d), d[5], (d[4] & kSheetStateMask) != ssVisible, name});
            }
            break;
        case rtFormat:
            if (biff8 && r.len >= 5)
                formatCodes[U16(d)] = Biff8String(d + 4, r.len - 4u, U16(d + 2));
            else if (!biff8 && r.len >= 3)
                formatCodes[U16(d)] = ByteString(d + 3, r.len - 3u, d[2], codePage);
            break;
        case rtXF:
            if (r.len >= 4 && xfFormat.size() < 65536)
                xfFormat.push_back(U16(d + 2));
            break;
        default:
            break;
        }
        if (ended)
            break;
    }
    if (!ended) {
        error = ErrCorrupt(QStringLiteral("workbook globals"));
        return false;
    }
    if (sheets.empty()) {
        error = ErrCorrupt(QStringLiteral("the workbook has no sheets"));
        return false;
    }
    size_t active = activeTab >= 0 && size_t(activeTab) < sheets.size() ? size_t(activeTab) : 0;
    if (sheets[active].type != 0) {
        error = QStringLiteral("The active sheet of the workbook is not a worksheet (a chart or macro sheet).");
        return false;
    }
    std::vector<QString> strings;
    if (!sst.Read(strings, WorkbookLimitsForTests().MaxSharedStringChars)) {
        error = ErrCorrupt(QStringLiteral("shared strings"));
        return false;
    }

    // Number format per XF.
    std::vector<std::unique_ptr<NumberFormat>> formats;
    std::vector<const NumberFormat*> xfFormats;
    {
        std::unordered_map<int, const NumberFormat*> byId;
        for (int id : xfFormat) {
            auto f = byId.find(id);
            if (f == byId.end()) {
                auto c = formatCodes.find(id);
                formats.push_back(std::make_unique<NumberFormat>(c != formatCodes.end() ? c->second
                                                                                        : BuiltinFormatCode(id)));
                f = byId.emplace(id, formats.back().get()).first;
            }
            xfFormats.push_back(f->second);
        }
    }
    // The active sheet's records.
    if (sheets[active].offset >= uint32_t(stream.size())) {
        error = ErrCorrupt(QStringLiteral("sheet offset"));
        return false;
    }
    RecordReader sr(stream, sheets[active].offset);
    if (!sr.Next(r) || r.type != rtBOF) {
        error = ErrCorrupt(QStringLiteral("sheet start"));
        return false;
    }
    writer.SetSheet(sheets[active].name, sheets[active].hidden);
    const TSheetSurvey survey = SurveySheet(sr);
    const SheetCells::Globals globals{strings, xfFormats, biff8, date1904, codePage};
    SheetCells cells(writer, globals, survey);
    const auto read = [&cells](const Record& rec, const RecordReader& after) { return cells.Read(rec, after); };
    const TSheetEnd end = survey.rowsInOrder ? WalkSheet(sr, read) : ReadSheetByRows(stream, sr, cells);
    switch (end) {
    case TSheetEnd::Encrypted:
        error = ErrEncrypted();
        return false;
    case TSheetEnd::Stopped:
        error = cells.Error();
        return false;
    case TSheetEnd::Truncated:
        error = ErrCorrupt(QStringLiteral("the sheet ends early"));
        return false;
    case TSheetEnd::Ended:
        break;
    }
    if (!cells.Finish()) {
        error = cells.Error();
        return false;
    }
    return true;
}

}  // namespace workbook
