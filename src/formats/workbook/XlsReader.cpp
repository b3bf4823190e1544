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
        return true;
    }
    bool Truncated() const { return truncated_; }
    // The record that follows, without consuming it.
    bool Peek(Record& r) const
    {
        RecordReader copy = *this;
        return copy.Next(r);
    }

private:
    const uint8_t* p_;
    size_t size_;
    size_t pos_;
    bool truncated_ = false;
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
                sheets.push_back(Sheet{U32(d), d[5], name});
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
    auto fmtOf = [&](uint16_t xf) -> const NumberFormat* { return xf < xfFormats.size() ? xfFormats[xf] : nullptr; };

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
    int depth = 1;
    uint32_t currentRow = 0;  // 1-based, 0 before the first
    QString text;
    writer.SetSheetName(sheets[active].name);
    // Rows the sheet hides (0-based), from their ROW records, which come
    // before the cells of their rows.
    std::vector<bool> hiddenRows;

    auto beginCell = [&](uint32_t row0, bool& ok) -> QString& {
        ok = true;
        uint32_t row = row0 + 1;
        if (row != currentRow) {
            if (currentRow != 0 && !writer.EndRow())
                ok = false;
            else if (!writer.BeginRow(row))
                ok = false;
            else if (row0 < hiddenRows.size() && hiddenRows[row0])
                writer.NoteRowHidden();
            currentRow = row;
        }
        writer.StartCell();
        return writer.CellText();
    };
    auto number = [&](uint16_t row, uint16_t col, uint16_t xf, double v) {
        bool ok;
        QString& out = beginCell(row, ok);
        if (!ok)
            return false;
        NumberShown shown = GeneralShown(v);
        if (const NumberFormat* f = fmtOf(xf))
            shown = f->AppendNumber(v, date1904, out);
        else
            AppendGeneral(v, out);
        writer.NoteNumber(uint32_t(col) + 1, v, date1904, shown);
        return writer.EndCell(uint32_t(col) + 1);
    };
    auto string = [&](uint16_t row, uint16_t col, uint16_t xf, const QString& s) {
        bool ok;
        QString& out = beginCell(row, ok);
        if (!ok)
            return false;
        if (const NumberFormat* f = fmtOf(xf))
            f->AppendText(s, out);
        else
            out += s;
        return writer.EndCell(uint32_t(col) + 1);
    };
    auto errorCell = [&](uint16_t row, uint16_t col, uint8_t code) {
        bool ok;
        QString& out = beginCell(row, ok);
        if (!ok)
            return false;
        out += ErrorText(code);
        writer.NoteError(uint32_t(col) + 1);
        return writer.EndCell(uint32_t(col) + 1);
    };

    bool ok = true;
    while (ok && depth > 0 && sr.Next(r)) {
        const uint8_t* d = r.data;
        switch (r.type) {
        case rtBOF:
            ++depth;
            break;
        case rtEOF:
            --depth;
            break;
        case rtFilePass:
            error = ErrEncrypted();
            return false;
        default:
            break;
        }
        if (depth != 1)
            continue;
        switch (r.type) {
        case rtNumber:
            if (r.len >= 14)
                ok = number(U16(d), U16(d + 2), U16(d + 4), F64(d + 6));
            break;
        case rtRK:
            if (r.len >= 10)
                ok = number(U16(d), U16(d + 2), U16(d + 4), RkValue(U32(d + 6)));
            break;
        case rtMulRK:
            if (r.len >= 6) {
                uint16_t row = U16(d), col = U16(d + 2);
                for (size_t p = 4; ok && p + 6 <= size_t(r.len) - 2; p += 6, ++col)
                    ok = number(row, col, U16(d + p), RkValue(U32(d + p + 2)));
            }
            break;
        case rtBoolErr:
            if (r.len >= 8 && d[7]) {
                ok = errorCell(U16(d), U16(d + 2), d[6]);
            } else if (r.len >= 8) {
                bool okc;
                QString& out = beginCell(U16(d), okc);
                ok = okc;
                if (ok) {
                    out += d[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    ok = writer.EndCell(uint32_t(U16(d + 2)) + 1);
                }
            }
            break;
        case rtRow:
            if (r.len >= 14 && (U16(d + 12) & kRowHidden) && writer.WantsNotes()) {
                const uint16_t row0 = U16(d);
                if (hiddenRows.size() <= row0)
                    hiddenRows.resize(size_t(row0) + 1, false);
                hiddenRows[row0] = true;
            }
            break;
        case rtColInfo:
            if (r.len >= 10 && (U16(d + 8) & kColumnHidden))
                writer.NoteColumnsHidden(uint32_t(U16(d)) + 1, uint32_t(U16(d + 2)) + 1);
            break;
        case rtFormula:  // its cached result
            if (r.len >= 14) {
                uint16_t row = U16(d), col = U16(d + 2), xf = U16(d + 4);
                const uint8_t* res = d + 6;
                if (U16(res + 6) != 0xFFFF) {
                    ok = number(row, col, xf, F64(res));
                } else if (res[0] == 1) {
                    ok = string(row, col, 0, res[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                } else if (res[0] == 2) {
                    ok = errorCell(row, col, res[2]);
                } else if (res[0] == 3) {
                    ok = string(row, col, xf, QString());
                } else if (res[0] == 0) {
                    // The text follows in a STRING record (after a possible
                    // shared-formula or array record).
                    Record next;
                    RecordReader look = sr;
                    QString s;
                    bool found = false;
                    while (look.Next(next)) {
                        if (next.type == rtString) {
                            found = true;
                            if (biff8 && next.len >= 3)
                                s = Biff8String(next.data + 2, next.len - 2u, U16(next.data));
                            else if (!biff8 && next.len >= 2)
                                s = ByteString(next.data + 2, next.len - 2u, U16(next.data), codePage);
                            break;
                        }
                        if (next.type != rtShrFmla && next.type != rtArray && next.type != rtTable)
                            break;
                    }
                    ok = string(row, col, xf, s);
                    if (ok && !found)
                        writer.NoteFormula(uint32_t(col) + 1, QString(), false);
                }
            }
            break;
        case rtLabelSST:
        case rtLabel:
        case rtRString:
            if (r.len >= 6) {
                uint16_t row = U16(d), col = U16(d + 2), xf = U16(d + 4);
                if (r.type == rtLabelSST) {
                    uint32_t index = r.len >= 10 ? U32(d + 6) : uint32_t(-1);
                    if (index >= strings.size()) {
                        error = ErrCorrupt(QStringLiteral("a cell refers to a missing shared string"));
                        return false;
                    }
                    text = strings[index];
                } else if (r.len >= 8) {
                    text = biff8 ? Biff8String(d + 8, r.len - 8u, U16(d + 6))
                                 : ByteString(d + 8, r.len - 8u, U16(d + 6), codePage);
                } else {
                    text.clear();
                }
                ok = string(row, col, xf, text);
            }
            break;
        default:
            break;
        }
    }
    if (!ok) {
        if (error.isEmpty())
            error = writer.Error();
        return false;
    }
    if (depth > 0) {
        error = ErrCorrupt(QStringLiteral("the sheet ends early"));
        return false;
    }
    if (currentRow != 0 && !writer.EndRow()) {
        error = writer.Error();
        return false;
    }
    return true;
}

}  // namespace workbook
