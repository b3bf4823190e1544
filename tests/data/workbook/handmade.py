"""Workbooks written record by record, for the reader tests: a compound
file holding BIFF8 streams, a BIFF8 workbook from the records of its
sheets, and an .xlsx package from its sheets' XML as given. Nothing here
orders, checks or completes what it is given, so a test can write what
other programs write, in their order."""
import struct
import zipfile
from xml.sax.saxutils import quoteattr

# ---------------------------------------------------------------- BIFF8


def compound_file(streams):
    """A minimal compound file (512-byte sectors) holding the given
    streams; each stream is padded to 4096 bytes so none is a mini stream."""
    sector = 512
    data_sectors = []
    chains = []
    next_sector = 0
    for name, payload in streams:
        payload = payload + b"\0" * max(0, 4096 - len(payload))
        count = (len(payload) + sector - 1) // sector
        chains.append((name, next_sector, count, len(payload)))
        data_sectors.append(payload + b"\0" * (count * sector - len(payload)))
        next_sector += count
    # The allocation table follows the data, then the directory.
    entries_per_fat = sector // 4
    fat_count = 1
    while next_sector + fat_count + 1 > fat_count * entries_per_fat:
        fat_count += 1
    assert fat_count <= 109
    fat_start = next_sector
    dir_sector = fat_start + fat_count
    fat = []
    for _, start, count, _ in chains:
        fat += [start + i + 1 for i in range(count - 1)] + [0xFFFFFFFE]
    fat += [0xFFFFFFFD] * fat_count + [0xFFFFFFFE]
    fat += [0xFFFFFFFF] * (fat_count * entries_per_fat - len(fat))

    def entry(name, kind, child, right, start, size):
        raw = name.encode("utf-16-le") + b"\0\0"
        return (raw.ljust(64, b"\0") + struct.pack("<HBB", len(raw), kind, 1)
                + struct.pack("<III", 0xFFFFFFFF, right, child) + b"\0" * 16 + b"\0" * 4
                + b"\0" * 16 + struct.pack("<III", start, size, 0))

    entries = [entry("Root Entry", 5, 1, 0xFFFFFFFF, 0xFFFFFFFE, 0)]
    for i, (name, start, _, size) in enumerate(chains):
        right = i + 2 if i + 1 < len(chains) else 0xFFFFFFFF
        entries.append(entry(name, 2, 0xFFFFFFFF, right, start, size))
    assert len(entries) <= 4
    directory = b"".join(entries).ljust(sector, b"\0")
    fat_sectors = list(range(fat_start, fat_start + fat_count))
    header = (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16
              + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
              + struct.pack("<IIIIIIIII", 0, fat_count, dir_sector, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
              + struct.pack("<%dI" % fat_count, *fat_sectors) + struct.pack("<I", 0xFFFFFFFF) * (109 - fat_count))
    assert len(header) == 512
    return header + b"".join(data_sectors) + struct.pack("<%dI" % len(fat), *fat) + directory


def biff_record(kind, payload):
    return struct.pack("<HH", kind, len(payload)) + payload


def biff8_text(text, count_bytes=2):
    """An XLUnicodeString: its length, a flags byte and its characters,
    compressed when every one fits in a byte."""
    count = struct.pack("<H" if count_bytes == 2 else "<B", len(text))
    if all(ord(c) < 256 for c in text):
        return count + b"\0" + text.encode("latin-1")
    return count + b"\1" + text.encode("utf-16-le")


# Record ids (as src/formats/workbook/BiffRecords.h names them).
FORMULA, EOF, FONT, WINDOW1, CODEPAGE, BOUNDSHEET = 0x0006, 0x000A, 0x0031, 0x003D, 0x0042, 0x0085
XF, DIMENSIONS, NUMBER, LABEL, BOOLERR, STRING, ROW, WINDOW2 = 0x00E0, 0x0200, 0x0203, 0x0204, 0x0205, 0x0207, 0x0208, 0x023E
BOF, FORMAT = 0x0809, 0x041E

# Formula results that are no number: the last two bytes 0xFFFF, the first the kind.
RESULT_TEXT = struct.pack("<BxxxxxH", 0, 0xFFFF)   # the text follows in a STRING record
RESULT_EMPTY = struct.pack("<BxxxxxH", 3, 0xFFFF)  # the empty text; no STRING record


def error_result(code):
    return struct.pack("<BxBxxxH", 2, code, 0xFFFF)


def number_cell(row, col, xf, value):
    return biff_record(NUMBER, struct.pack("<HHHd", row, col, xf, value))


def label_cell(row, col, xf, text):
    return biff_record(LABEL, struct.pack("<HHH", row, col, xf) + biff8_text(text))


def formula_cell(row, col, xf, result, ref_row, ref_col, flags=0):
    """A formula "=<cell>" (one tRef token) with the result given: a
    number, or the eight bytes of a result that is none."""
    value = struct.pack("<d", result) if isinstance(result, float) else result
    tokens = struct.pack("<BHH", 0x44, ref_row, ref_col | 0xC000)
    return biff_record(FORMULA, struct.pack("<HHH", row, col, xf) + value
                       + struct.pack("<HIH", flags, 0, len(tokens)) + tokens)


def string_record(text):
    return biff_record(STRING, biff8_text(text))


def error_cell(row, col, xf, code):
    return biff_record(BOOLERR, struct.pack("<HHHBB", row, col, xf, code, 1))


def row_record(row, last_col, hidden=False):
    return biff_record(ROW, struct.pack("<HHHHHHHH", row, 0, last_col, 0xFF, 0, 0,
                                        0x0100 | (0x0020 if hidden else 0), 0x0F))


def biff8_workbook(sheets, active=0, formats=(), xfs=(0,)):
    """An .xls workbook: `sheets` is a list of (name, state, records) with
    state 0 shown, 1 hidden, 2 very hidden, and the records of its cells;
    `formats` the (id, code) of the number formats; `xfs` the number format
    of each cell format."""
    def bof(kind):
        return biff_record(BOF, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))

    head = bof(0x0005) + biff_record(CODEPAGE, struct.pack("<H", 1200))
    head += biff_record(WINDOW1, struct.pack("<HHHHHHHHH", 0, 0, 0x4000, 0x2000, 0x38, active, 0, 1, 600))
    head += biff_record(FONT, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + biff8_text("Arial", 1))
    for number, code in formats:
        head += biff_record(FORMAT, struct.pack("<H", number) + biff8_text(code))
    for i, number in enumerate(xfs):
        kind = 0xFFF5 if i == 0 else 0x0001  # the first is the style of the others
        head += biff_record(XF, struct.pack("<HHHBBBBIIH", 0, number, kind, 0x20, 0, 0, 0, 0, 0, 0x20C0))
    names = [biff8_text(name, 1) for name, _, _ in sheets]
    globals_size = len(head) + sum(4 + 6 + len(n) for n in names) + 4
    streams = []
    offset = globals_size
    for (name, state, records), encoded in zip(sheets, names):
        body = (bof(0x0010) + biff_record(DIMENSIONS, struct.pack("<IIHHH", 0, 0, 0, 0, 0)) + b"".join(records)
                + biff_record(WINDOW2, struct.pack("<HHHHH", 0x06B6, 0, 0, 0x40, 0)) + biff_record(EOF, b""))
        head += biff_record(BOUNDSHEET, struct.pack("<IBB", offset, state, 0) + encoded)
        streams.append(body)
        offset += len(body)
    head += biff_record(EOF, b"")
    assert len(head) == globals_size
    return compound_file([("Workbook", head + b"".join(streams))])


# ---------------------------------------------------------------- .xlsx

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_RELS = "http://schemas.openxmlformats.org/package/2006/relationships"


def xlsx_package(path, sheets, active=0, styles=None, stale=False):
    """An .xlsx package: `sheets` is a list of (name, state, sheet_data)
    with state None, "hidden" or "veryHidden" and the XML inside
    <sheetData> as given; `styles` the number format code of each cell
    style after the first (General); `stale`: the workbook asks for its
    formulas to be calculated again when it opens."""
    def sheet_part(data):
        return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                f'<worksheet xmlns="{MAIN}"><sheetData>{data}</sheetData></worksheet>')

    entries = "".join(
        f'<sheet name="{name}" sheetId="{i + 1}"' + (f' state="{state}"' if state else "") + f' r:id="rId{i + 1}"/>'
        for i, (name, state, _) in enumerate(sheets))
    workbook = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="{MAIN}" xmlns:r="{RELS}">'
                f'<bookViews><workbookView activeTab="{active}"/></bookViews><sheets>{entries}</sheets>'
                + ('<calcPr fullCalcOnLoad="1"/>' if stale else "") + '</workbook>')
    n = len(sheets)
    relations = "".join(f'<Relationship Id="rId{i + 1}" Type="{RELS}/worksheet" Target="worksheets/sheet{i + 1}.xml"/>'
                        for i in range(n))
    relations += f'<Relationship Id="rId{n + 1}" Type="{RELS}/styles" Target="styles.xml"/>'
    codes = list(styles or [])
    style_part = (f'<styleSheet xmlns="{MAIN}"><numFmts count="{len(codes)}">'
                  + "".join(f'<numFmt numFmtId="{164 + i}" formatCode={quoteattr(code)}/>' for i, code in enumerate(codes))
                  + '</numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
                  '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
                  '<borders count="1"><border/></borders>'
                  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
                  f'<cellXfs count="{len(codes) + 1}"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
                  + "".join(f'<xf numFmtId="{164 + i}" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
                            for i in range(len(codes)))
                  + "</cellXfs></styleSheet>")
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/xl/workbook.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
             + "".join(f'<Override PartName="/xl/worksheets/sheet{i + 1}.xml" '
                       'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                       for i in range(n))
             + '<Override PartName="/xl/styles.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", f'<?xml version="1.0"?><Relationships xmlns="{PACKAGE_RELS}">'
                   f'<Relationship Id="rId1" Type="{RELS}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels",
                   f'<?xml version="1.0"?><Relationships xmlns="{PACKAGE_RELS}">{relations}</Relationships>')
        z.writestr("xl/styles.xml", style_part)
        for i, (_, _, data) in enumerate(sheets):
            z.writestr(f"xl/worksheets/sheet{i + 1}.xml", sheet_part(data))
