// Writer of BIFF8 .xls workbooks: the workbook globals (fonts, number
// formats, cell styles, the sheet list, shared strings), one worksheet of
// NUMBER and LABELSST cells, and the compound file that holds the
// "Workbook" stream.
#include "formats/workbook/WorkbookWriter.h"

#include "formats/workbook/BiffRecords.h"
#include "model/Issues.h"

#include <QHash>
#include <algorithm>
#include <cstring>

namespace workbook {

namespace {

// Record stores a body's size in 16 bits, so SharedStrings::WriteTo starts a CONTINUE record once
// an SST body would pass this many bytes.
constexpr int kMaxRecordData = 8224;   // bytes of data in one record
// WriteXlsBytes refuses a text cell longer than this, counted in UTF-16 code units as
// QString::size gives them.
constexpr int kMaxCellChars = 32767;   // characters of one text cell
// Entry i of the formats list (i from 1) gets number format id 164 + i - 1, so the first custom
// format is 164.
constexpr int kFirstCustomFormat = 164;
constexpr int kStyleXFs = 15;          // XF 0..14 are the style records
// A cell's XF index is 15 plus its format index. A cell with format 2 gets XF 17, whose format id
// is 165. Text cells and format 0 use XF 15.
constexpr int kFirstCellXF = 15;       // XF 15: "General"; 16 on: formats 1..n

// Growable byte buffer in little-endian order: every multi-byte value goes out low byte first
// through U8.
class Bytes {
public:
    QByteArray data;
    void U8(uint8_t v) { data.append(char(v)); }
    void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
    // The bits of the double go out as two 32-bit halves, low half first, which gives the 8-byte
    // little-endian form of the value.
    void F64(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        U32(uint32_t(bits));
        U32(uint32_t(bits >> 32));
    }
    // Writes UTF-16 code units of two bytes each, with no length and no terminator; a character
    // outside the basic plane takes two units.
    void Chars16(const QString& s)
    {
        for (QChar c : s)
            U16(c.unicode());
    }
    // Appends a 4-byte header (type, then body length) and the body. The length is cut to 16 bits,
    // so callers keep bodies within kMaxRecordData.
    void Record(uint16_t type, const QByteArray& body)
    {
        U16(type);
        U16(uint16_t(body.size()));
        data.append(body);
    }
    // Overwrites the four bytes at `at` with v, low byte first; at + 4 must not pass the buffer
    // size, since nothing here grows the buffer.
    void PatchU32(int at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data[at + i] = char(uint8_t(v >> (8 * i)));
    }
};

// Both the workbook globals and the worksheet open with this same BOF body; only the substream
// type differs.
QByteArray BofBody(uint16_t substreamType)
{
    Bytes b;
    b.U16(bvBiff8);
    b.U16(substreamType);
    b.U16(0x0DBB);  // build
    b.U16(0x07CC);  // year
    b.U32(0);
    b.U32(0x00000006);
    return b.data;
}

// WriteXlsBytes writes five FONT records, all with this body: 10 pt Arial at normal weight in the
// automatic colour.
QByteArray FontBody()
{
    Bytes b;
    b.U16(200);     // 10 pt
    b.U16(0);
    b.U16(0x7FFF);  // automatic colour
    b.U16(400);     // normal weight
    b.U16(0);
    b.U8(0);
    b.U8(0);
    b.U8(0);
    b.U8(0);
    // The name is stored with a one-byte length and a flag of 0, so its bytes follow as 8-bit
    // characters.
    const QByteArray name("Arial");
    b.U8(uint8_t(name.size()));
    b.U8(0);  // 8-bit characters
    b.data.append(name);
    return b.data;
}

// Every XF uses font 0. The style form fills the 15 style slots; the cell form serves General and
// each custom format.
QByteArray XFBody(uint16_t format, bool style)
{
    Bytes b;
    b.U16(0);  // font
    b.U16(format);
    b.U16(style ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent
    b.U8(0x20);  // bottom aligned
    b.U8(0);
    b.U8(0);
    b.U8(style ? 0xF4 : (format ? 0x04 : 0x00));
    b.U32(0);
    b.U32(0);
    b.U16(0x20C0);
    return b.data;
}

// The shared string table, split into SST and CONTINUE records where a
// record is full. A string's header never splits; its characters may, and
// the part in the next record starts with its own option byte.
class SharedStrings {
public:
    // Returns the index of s, adding s on its first use; total_ counts every call. Example: "a",
    // "b", "a" return 0, 1, 0 and leave 3 uses and 2 unique strings.
    uint32_t Index(const QString& s)
    {
        ++total_;
        auto it = index_.constFind(s);
        if (it != index_.constEnd())
            return it.value();
        const uint32_t i = uint32_t(strings_.size());
        index_.insert(s, i);
        strings_.push_back(s);
        return i;
    }

    // Builds every body in memory first, then writes the first as SST and the rest as CONTINUE.
    // The first body opens with the use count and the unique count.
    void WriteTo(Bytes& out) const
    {
        std::vector<QByteArray> records(1);
        Bytes head;
        head.U32(total_);
        head.U32(uint32_t(strings_.size()));
        records.back() = head.data;
        for (const QString& s : strings_) {
            // A new record starts when the 3-byte header, plus one 2-byte character for a
            // non-empty string, would not fit. So a header never splits and at least one character
            // follows it.
            if (records.back().size() + 3 + (s.isEmpty() ? 0 : 2) > kMaxRecordData)
                records.emplace_back();
            Bytes h;
            h.U16(uint16_t(s.size()));
            h.U8(0x01);  // 16-bit characters
            records.back().append(h.data);
            int pos = 0;
            while (pos < s.size()) {
                // Room is counted in whole characters, so an odd last byte stays unused. When no
                // character fits, the next CONTINUE opens with the 0x01 option byte and has room
                // for (8224 - 1) / 2 = 4111 characters.
                int room = (kMaxRecordData - records.back().size()) / 2;
                if (room <= 0) {
                    records.emplace_back();
                    records.back().append(char(0x01));
                    room = (kMaxRecordData - 1) / 2;
                }
                // Example: a 5000-character string whose header opens a record gets (8224 - 3) / 2
                // = 4110 characters there; its other 890 go to a CONTINUE that begins with its own
                // option byte.
                const int n = std::min<int>(room, s.size() - pos);
                Bytes chars;
                chars.Chars16(s.mid(pos, n));
                records.back().append(chars.data);
                pos += n;
            }
        }
        for (size_t i = 0; i < records.size(); ++i)
            out.Record(i == 0 ? rtSST : rtContinue, records[i]);
    }

private:
    // Maps each distinct string to its index in strings_. strings_ keeps the order of first use,
    // which is the order WriteTo emits.
    QHash<QString, uint32_t> index_;
    std::vector<QString> strings_;
    // Number of Index calls, repeats included; written as the SST's total count.
    uint32_t total_ = 0;
};

// ---------------------------------------------------------- compound file

constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
// A 512-byte sector holds 128 sector ids. The header lists 109 FAT sectors itself, and each DIFAT
// sector lists 127 more plus the id of the next DIFAT sector.
constexpr int kSector = 512;
constexpr int kIdsPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;
// A shorter stream would belong in a mini stream, which is never created here, so CompoundFile
// pads up to this size.
constexpr int kMiniStreamCutoff = 4096;

// Writes one 128-byte entry. A 64-byte name area holds the NUL-terminated UTF-16 name, followed by
// its byte length with the terminator, type and colour. Then come no siblings, the child, zeroed
// class id, state bits and times, and last the start sector and a 64-bit size whose high half is
// 0. An empty name writes length 0.
void DirectoryEntry(Bytes& out, const QString& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size)
{
    const int at = out.data.size();
    out.Chars16(name);
    if (!name.isEmpty())
        out.U16(0);
    out.data.append(QByteArray(64 - (out.data.size() - at), '\0'));
    out.U16(uint16_t(name.isEmpty() ? 0 : (name.size() + 1) * 2));
    out.U8(type);
    out.U8(1);  // black
    out.U32(kNoStream);
    out.U32(kNoStream);
    out.U32(child);
    out.data.append(QByteArray(16 + 4 + 8 + 8, '\0'));  // class id, state bits, times
    out.U32(start);
    out.U32(size);
    out.U32(0);
}

// A compound file holding one stream named "Workbook" (at least the mini
// stream cut-off long, so it lives in ordinary sectors).
QByteArray CompoundFile(QByteArray stream)
{
    // Padding to 4096 bytes keeps the stream in ordinary sectors, so no mini FAT is needed; the
    // directory records the padded size.
    if (stream.size() < kMiniStreamCutoff)
        stream.append(QByteArray(kMiniStreamCutoff - stream.size(), '\0'));
    // Rounds up: 4096 bytes give 8 sectors, 4097 give 9.
    const uint32_t streamSectors = uint32_t((stream.size() + kSector - 1) / kSector);
    const uint32_t dirSectors = 1;
    uint32_t fatSectors = 1, difatSectors = 0;
    // The FAT must also map its own sectors and the DIFAT sectors, so the counts are raised until
    // they stop changing. Example: 8 stream sectors, 1 directory sector and 1 FAT sector make 10,
    // which needs one FAT sector and no DIFAT, so the loop ends at once.
    for (;;) {
        const uint32_t total = streamSectors + dirSectors + fatSectors + difatSectors;
        const uint32_t needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
        const uint32_t needDifat =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // After the header come the stream from sector 0, the one directory sector, the FAT sectors
    // and the DIFAT sectors. Sector id n sits at file offset 512 * (n + 1).
    const uint32_t dirStart = streamSectors;
    const uint32_t fatStart = dirStart + dirSectors;
    const uint32_t difatStart = fatStart + fatSectors;
    const uint32_t total = difatStart + difatSectors;

    // The stream sectors form one chain that ends in kEndOfChain, and the directory is a
    // one-sector chain. Ids past `total` stay free.
    std::vector<uint32_t> fat(size_t(fatSectors) * kIdsPerSector, kFreeSect);
    for (uint32_t i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
    fat[dirStart] = kEndOfChain;
    for (uint32_t i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = kFatSect;
    for (uint32_t i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = kDifSect;

    Bytes out;
    // Room for the header sector plus `total` sectors.
    out.data.reserve(int(kSector) * int(total + 1));
    // Header.
    out.data.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    // Zeroed class id after the signature.
    out.data.append(QByteArray(16, '\0'));
    out.U16(0x003E);
    out.U16(0x0003);
    out.U16(0xFFFE);
    out.U16(9);  // 512-byte sectors
    out.U16(6);  // 64-byte mini sectors
    out.data.append(QByteArray(6, '\0'));
    out.U32(0);  // directory sectors (always 0 in version 3)
    out.U32(fatSectors);
    out.U32(dirStart);
    out.U32(0);
    out.U32(kMiniStreamCutoff);
    out.U32(kEndOfChain);  // no mini FAT
    out.U32(0);
    // The DIFAT chain follows the FAT sectors. When the 109 header slots hold every FAT sector id,
    // there is no chain and end of chain is written.
    out.U32(difatSectors ? difatStart : kEndOfChain);
    out.U32(difatSectors);
    // The header slots list the first FAT sectors; unused slots are marked free.
    for (uint32_t i = 0; i < kHeaderDifat; ++i)
        out.U32(i < fatSectors ? fatStart + i : kFreeSect);
    // The stream.
    out.data.append(stream);
    // Pads the stream to whole sectors, so the directory starts at the offset of sector dirStart.
    out.data.append(QByteArray(int(streamSectors) * kSector - stream.size(), '\0'));
    // Directory: the root, the stream and two unused entries.
    DirectoryEntry(out, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    // Starts at sector 0, and its size is the padded stream length.
    DirectoryEntry(out, QStringLiteral("Workbook"), 2, kNoStream, 0, uint32_t(stream.size()));
    DirectoryEntry(out, QString(), 0, kNoStream, 0, 0);
    DirectoryEntry(out, QString(), 0, kNoStream, 0, 0);
    // Allocation table.
    for (uint32_t id : fat)
        out.U32(id);
    // DIFAT sectors: the FAT sector ids past the header's 109, each sector
    // ending with the next DIFAT sector.
    uint32_t next = kHeaderDifat;
    // Each DIFAT sector carries the next 127 FAT sector ids, counting on from index 109, and ends
    // with the next DIFAT sector or kEndOfChain. Ids past fatSectors are free.
    for (uint32_t d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < kIdsPerSector - 1; ++i, ++next)
            out.U32(next < fatSectors ? fatStart + next : kFreeSect);
        out.U32(d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
    }
    return out.data;
}

}  // namespace

// Takes 0-based row and column and shifts both to 1-based, so row 0, column 2 gives
// SheetColumnName(3) followed by "1".
QString SheetCellName(int row, int col)
{
    return SheetColumnName(uint32_t(col) + 1) + QString::number(row + 1);
}

// Returns true with the whole file in bytes, or sets error and returns false without touching
// bytes. Rows are pulled from `rows` until it returns false.
bool WriteXlsBytes(const QString& sheetName, const TSheetFormats& formats, const TSheetRowSource& rows,
                   QByteArray& bytes, QString& error)
{
    // The worksheet first: it fills the shared strings and the extent.
    SharedStrings sst;
    Bytes cells;
    std::vector<TSheetCell> row;
    int rowCount = 0, colCount = 0;
    for (int r = 0;; ++r) {
        row.clear();
        if (!rows(row))
            break;
        // The check runs after a row arrives, so exactly kXlsMaxRows rows pass and a further row
        // fails.
        if (r >= kXlsMaxRows) {
            error = QStringLiteral("The sheet has more than %1 rows, the most an .xls workbook can hold.")
                        .arg(kXlsMaxRows);
            return false;
        }
        if (int(row.size()) > kXlsMaxColumns) {
            error = QStringLiteral("Row %1 has %2 columns; an .xls workbook holds at most %3.")
                        .arg(r + 1)
                        .arg(row.size())
                        .arg(kXlsMaxColumns);
            return false;
        }
        // rowCount counts every row, even one holding only empty cells, while colCount grows only
        // with cells that are written.
        rowCount = r + 1;
        for (int c = 0; c < int(row.size()); ++c) {
            const TSheetCell& cell = row[size_t(c)];
            // An empty text is an empty cell, as a spreadsheet keeps it.
            if (cell.kind == TSheetCell::Kind::Empty || (cell.kind == TSheetCell::Kind::Text && cell.text.isEmpty()))
                continue;
            colCount = std::max(colCount, c + 1);
            Bytes body;
            // Row and column fit in 16 bits because of the limits checked above.
            body.U16(uint16_t(r));
            body.U16(uint16_t(c));
            if (cell.kind == TSheetCell::Kind::Text) {
                if (cell.text.size() > kMaxCellChars) {
                    error = QStringLiteral("Cell %1 holds %2 characters; a cell holds at most %3.")
                                .arg(SheetCellName(r, c))
                                .arg(cell.text.size())
                                .arg(kMaxCellChars);
                    return false;
                }
                // Text cells always take the General cell XF.
                body.U16(kFirstCellXF);
                body.U32(sst.Index(cell.text));
                cells.Record(rtLabelSST, body.data);
            } else {
                // A format index outside 1..formats.size()-1 falls back to 0 (XF 15), so every XF
                // index written has a matching XF record.
                const int f = cell.format > 0 && cell.format < formats.size() ? cell.format : 0;
                body.U16(uint16_t(kFirstCellXF + f));
                body.F64(cell.value);
                cells.Record(rtNumber, body.data);
            }
        }
    }

    Bytes wb;
    // Workbook globals.
    wb.Record(rtBOF, BofBody(bsGlobals));
    {
        Bytes b;
        b.U16(1200);  // UTF-16
        wb.Record(rtCodePage, b.data);
    }
    {
        Bytes b;
        b.U16(0);
        b.U16(0);
        b.U16(0x3000);
        b.U16(0x1E00);
        b.U16(0x0038);
        b.U16(0);
        b.U16(0);
        b.U16(1);
        b.U16(0x0258);
        wb.Record(rtWindow1, b.data);
    }
    {
        Bytes b;
        b.U16(0);  // dates count from 1900
        wb.Record(rtDateMode, b.data);
    }
    // Five identical fonts; every XF names font 0.
    for (int i = 0; i < 5; ++i)
        wb.Record(rtFont, FontBody());
    // FORMAT records for entries 1..n; entry 0 is General and gets no record. Each code has a
    // 16-bit length and 16-bit characters.
    for (int f = 1; f < formats.size(); ++f) {
        Bytes b;
        b.U16(uint16_t(kFirstCustomFormat + f - 1));
        b.U16(uint16_t(formats.at(f).size()));
        b.U8(0x01);
        b.Chars16(formats.at(f));
        wb.Record(rtFormat, b.data);
    }
    // The XF order must match the indexes cells use: XF 0..14 are styles, XF 15 has format 0, and
    // XF 16 onward hold formats 1..n.
    for (int i = 0; i < kStyleXFs; ++i)
        wb.Record(rtXF, XFBody(0, true));
    wb.Record(rtXF, XFBody(0, false));
    for (int f = 1; f < formats.size(); ++f)
        wb.Record(rtXF, XFBody(uint16_t(kFirstCustomFormat + f - 1), false));
    {
        Bytes b;
        b.U16(0x8000);  // built-in style of XF 0
        b.U8(0);        // "Normal"
        b.U8(0xFF);
        wb.Record(rtStyle, b.data);
    }
    // Offset in wb of the BOUNDSHEET's first body field, which must hold the worksheet BOF
    // position.
    int sheetOffsetAt;
    {
        // The name is cut to 31 characters; an empty name becomes Sheet1.
        const QString name = sheetName.left(31).isEmpty() ? QStringLiteral("Sheet1") : sheetName.left(31);
        Bytes b;
        b.U32(0);  // patched below
        b.U8(ssVisible);
        b.U8(0);   // worksheet
        b.U8(uint8_t(name.size()));
        b.U8(0x01);
        b.Chars16(name);
        // The + 4 skips the record header that Record writes before the body.
        sheetOffsetAt = wb.data.size() + 4;
        wb.Record(rtBoundSheet, b.data);
    }
    sst.WriteTo(wb);
    wb.Record(rtEOF, QByteArray());

    // The worksheet.
    wb.PatchU32(sheetOffsetAt, uint32_t(wb.data.size()));
    wb.Record(rtBOF, BofBody(bsWorksheet));
    {
        Bytes b;
        b.U32(0);
        // Rows run from 0 to rowCount and columns from 0 to colCount, each end one past the last
        // used; an empty sheet writes zeros.
        b.U32(uint32_t(rowCount));
        b.U16(0);
        b.U16(uint16_t(colCount));
        b.U16(0);
        wb.Record(rtDimensions, b.data);
    }
    // The cell records, encoded in row order in the first loop.
    wb.data.append(cells.data);
    {
        Bytes b;
        b.U16(0x06B6);
        b.U16(0);
        b.U16(0);
        b.U32(64);
        b.U16(0);
        b.U16(0);
        b.U32(0);
        wb.Record(rtWindow2, b.data);
    }
    wb.Record(rtEOF, QByteArray());

    // Wraps the stream as the Workbook stream of a compound file.
    bytes = CompoundFile(wb.data);
    return true;
}

}  // namespace workbook
