#!/usr/bin/python3
"""Writes journals as workbooks that other programs write in forms of
their own, each beside a twin that holds the same journal in the usual
form (what the first one is read as). Run by the workbook reader's test
and the command line's test with the output folder as its argument:
  <case>.xls(x) and <case>-twin.xls(x) for each case below.

- late_value: cells holding their value before their formula
  (<c><v>75</v><f>D2</f></c>), 9,001 rows, shaped so that the reader's
  first two hand-overs of cells fall on the formula of an amount and of
  a memo; -expat is the same sheet in XML that only expat reads.
- error_format: a formula whose stored result is an error, in a cell
  format with a text section, and the first cell format of the
  workbook with that section (the .xls reader writes such results by it).
- error_empty: an error result in a cell format whose text section is
  empty: the cell is written as the empty text.
- no_result: formulas stored without results, as Python's xlwt writes
  them (an empty text, no STRING record); results: formulas with stored
  results of each kind, an empty text among them.
- hidden_sheet, very_hidden: the active sheet is hidden.
- stale_late: a workbook that asks for its formulas to be calculated
  again, whose cells hold their value before their formula; -expat is
  the same sheet in XML that only expat reads.
- rows_reversed: the header row's records written after the data rows'
  and the data rows from the last up, with a hidden row, an error value
  and a formula without a result among them.
"""
import sys

from handmade import (RESULT_EMPTY, RESULT_TEXT, biff8_workbook, error_cell, error_result, formula_cell,
                      label_cell, number_cell, row_record, string_record, xlsx_package)

HEAD = ["Entry", "Date", "Account", "Debit", "Credit", "Memo"]
DIV0 = 0x07

# ------------------------------------------------------------ late_value

# The sheet reader hands its cells on in batches of this many events: a
# row start and end, a cell, a formula (the reading asks for the notes).
BATCH_EVENTS = 32768


def late_value_rows(count):
    """Pairs of rows: a debit, then a credit whose cell is a formula
    naming the debit. (row, cells) with cells (column, kind, value, formula)."""
    rows = [(1, [(i + 1, "text", h, None) for i, h in enumerate(HEAD)])]
    for r in range(2, count + 1):
        entry = r // 2
        cells = [(1, "number", entry, None), (2, "text", "01/15/2024", None)]
        if r % 2 == 0:
            cells += [(3, "text", "Bank", None), (4, "number", entry % 997 + 0.25, None)]
        else:
            cells += [(3, "text", "Fees", None), (5, "number", (r - 1) // 2 % 997 + 0.25, "D%d" % (r - 1))]
        cells.append((6, "text", "Memo %d" % r, None))
        rows.append((r, cells))
    return rows


def memo_as_formula(cells):
    """The memo as a formula of the same text (one event more)."""
    return [(c, "str", v, '"%s"' % v) if c == 6 else (c, k, v, f) for c, k, v, f in cells]


def hand_overs(rows):
    """(row index, column of the formula or None) of each event that
    fills a batch."""
    hits = []
    count = 0
    for i, cells in enumerate(rows):
        kinds = [None] + [k for c, _, _, f in sorted(cells) for k in ((c, None) if f else (None,))] + [None]
        for kind in kinds:
            count += 1
            if count % BATCH_EVENTS == 0:
                hits.append((i, kind))
    return hits


def shape_boundaries(rows):
    """Turns memos into formulas (of the first data rows, and of every
    row from one after the first hand-over on) so that the first
    hand-over falls on the formula of a credit cell and the second on
    the formula of a memo."""
    base = [cells for _, cells in rows]
    for first in range(20):
        shaped = [memo_as_formula(cells) if 1 <= i <= first else cells for i, cells in enumerate(base)]
        hits = hand_overs(shaped)
        if hits[0][1] != 5:
            continue
        for start in range(hits[0][0] + 1, hits[0][0] + 40):
            shaped = shaped[:start] + [memo_as_formula(cells) for cells in base[start:]]
            hits = hand_overs(shaped)
            if [kind for _, kind in hits[:2]] == [5, 6]:
                return [(rows[i][0], cells) for i, cells in enumerate(shaped)]
    raise AssertionError("no shape puts the hand-overs on formulas")


def sheet_xml(rows, value_first, tail=""):
    def value(kind, v):
        if kind == "number":
            return "<v>%r</v>" % v if isinstance(v, float) else "<v>%d</v>" % v
        return "<v>%s</v>" % v

    out = []
    for r, cells in rows:
        out.append('<row r="%d">' % r)
        for c, kind, v, formula in sorted(cells):
            ref = "ABCDEF"[c - 1] + str(r)
            if formula is None and kind == "text":
                out.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, v))
                continue
            attrs = ' t="str"' if kind == "str" else ""
            f = "<f>%s</f>" % formula.replace("&", "&amp;").replace('"', "&quot;") if formula else ""
            parts = value(kind, v) + f if value_first else f + value(kind, v)
            out.append('<c r="%s"%s>%s</c>' % (ref, attrs, parts))
        out.append("</row>")
    return "".join(out) + tail


def late_value(out):
    rows = shape_boundaries(late_value_rows(9001))
    xlsx_package(f"{out}/late_value.xlsx", [("Journal", None, sheet_xml(rows, True))])
    xlsx_package(f"{out}/late_value-expat.xlsx", [("Journal", None, sheet_xml(rows, True, "<!-- expat -->"))])
    xlsx_package(f"{out}/late_value-twin.xlsx", [("Journal", None, sheet_xml(rows, False))])


# ------------------------------------------------------------------ .xls

TEXT_SECTION = '0.00;-0.00;0.00;"<"@">"'
FORMATS = [(164, TEXT_SECTION)]
EMPTY_TEXT_FORMATS = [(164, '0.00;-0.00;0.00;')]
# XF 0 and 2: the format with a text section; XF 1: General.
XFS = (164, 0, 164)
GENERAL = 1


def row_records(r, values):
    """The records of row `r` (0-based): one value or record maker per
    column (None: no cell)."""
    records = []
    for c, v in enumerate(values):
        if v is None:
            continue
        if callable(v):
            records.append(v(r, c))
        elif isinstance(v, str):
            records.append(label_cell(r, c, GENERAL, v))
        else:
            records.append(number_cell(r, c, GENERAL, float(v)))
    return records


def save_xls(path, rows, state=0, active=0, row_order=None, hidden_rows=(), formats=FORMATS):
    records = [row_record(r, len(HEAD), True) for r in hidden_rows]
    for r in row_order or range(len(rows)):
        records += row_records(r, rows[r])
    sheets = [("Journal", state, records)]
    if active == 1:
        sheets.insert(0, ("Notes", 0, [label_cell(0, 0, GENERAL, "not the journal")]))
    with open(path, "wb") as f:
        f.write(biff8_workbook(sheets, active, formats, XFS))


def formula_of(result, ref, xf=0, text=None):
    """A record maker of a formula "=<ref>" with its stored result (and
    the STRING record of a text result)."""
    ref_row, ref_col = ref

    def make(r, c):
        record = formula_cell(r, c, xf, result, ref_row, ref_col)
        return record + (string_record(text) if text is not None else b"")
    return make


def error_of(code):
    return lambda r, c: error_cell(r, c, GENERAL, code)


def xls_cases(out):
    d = "01/15/2024"
    # error_format: shown "<#DIV/0!>" by the first cell format, and read so.
    div0 = formula_of(error_result(DIV0), (1, 3))
    save_xls(f"{out}/error_format.xls", [HEAD, [1, d, "Bank", 10, None, "a"], [1, d, "Fees", None, div0, div0]])
    save_xls(f"{out}/error_format-twin.xls",
             [HEAD, [1, d, "Bank", 10, None, "a"], [1, d, "Fees", None, "<#DIV/0!>", "<#DIV/0!>"]])
    # error_empty: written as the empty text; the twin leaves the cell empty.
    save_xls(f"{out}/error_empty.xls", [HEAD, [1, d, "Bank", 10, None, "a"], [1, d, "Fees", None, 10, div0]],
             formats=EMPTY_TEXT_FORMATS)
    save_xls(f"{out}/error_empty-twin.xls", [HEAD, [1, d, "Bank", 10, None, "a"], [1, d, "Fees", None, 10, None]])
    # no_result: every formula as xlwt stores it; the twin leaves the cell empty.
    save_xls(f"{out}/no_result.xls", [HEAD, [1, d, "Bank", 100.25, None, "a"],
                                      [1, d, "Fees", None, formula_of(RESULT_EMPTY, (1, 3), GENERAL), "b"]])
    save_xls(f"{out}/no_result-twin.xls", [HEAD, [1, d, "Bank", 100.25, None, "a"], [1, d, "Fees", None, None, "b"]])
    # results: a number, a text with its STRING record and the empty text,
    # each stored; read as they are, told nothing.
    save_xls(f"{out}/results.xls",
             [HEAD, [1, d, "Bank", 100.25, None, formula_of(RESULT_TEXT, (0, 0), GENERAL, "a memo")],
              [1, d, "Fees", None, formula_of(100.25, (1, 3), GENERAL), formula_of(RESULT_EMPTY, (0, 0), GENERAL)]])
    save_xls(f"{out}/results-twin.xls",
             [HEAD, [1, d, "Bank", 100.25, None, "a memo"], [1, d, "Fees", None, 100.25, None]])
    # hidden_sheet, very_hidden: the active sheet, second of two, is hidden.
    journal = [HEAD, [1, d, "Bank", 5, None, "a"], [1, d, "Fees", None, 5, "b"]]
    save_xls(f"{out}/hidden_sheet.xls", journal, state=1, active=1)
    save_xls(f"{out}/very_hidden.xls", journal, state=2, active=1)
    save_xls(f"{out}/hidden_sheet-twin.xls", journal, active=1)
    save_xls(f"{out}/very_hidden-twin.xls", journal, active=1)
    # rows_reversed: rows 5, 4, 3, 2, then 1 (the header); row 3 hidden.
    rows = [HEAD, [1, d, "Bank", 7, None, "a\nb"], [1, d, "Fees", None, error_of(DIV0), "b"],
            [2, "01/16/2024", "Bank", formula_of(RESULT_EMPTY, (0, 0), GENERAL), None, "c"],
            [2, "01/16/2024", "Fees", None, 1, "d"]]
    save_xls(f"{out}/rows_reversed.xls", rows, row_order=[4, 3, 2, 1, 0], hidden_rows=[2])
    save_xls(f"{out}/rows_reversed-twin.xls", rows, hidden_rows=[2])


def xlsx_cases(out):
    d = "01/15/2024"

    def text(ref, v):
        return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, v)

    head = "".join(text("ABCDEF"[i] + "1", h) for i, h in enumerate(HEAD))
    debit = text("A2", "1") + text("B2", d) + text("C2", "Bank") + '<c r="D2"><v>10</v></c>' + text("F2", "a")
    credit = text("A3", "1") + text("B3", d) + text("C3", "Fees") + "%s"
    sheet = '<row r="1">%s</row><row r="2">%s</row><row r="3">%s</row>' % (head, debit, credit)
    # error_format: an error is written as it is, whatever its cell's format.
    xlsx_package(f"{out}/error_format.xlsx",
                 [("Journal", None, sheet % ('<c r="E3" s="1" t="e"><f>1/0</f><v>#DIV/0!</v></c>'
                                                     '<c r="F3" s="1" t="e"><f>1/0</f><v>#DIV/0!</v></c>'))], styles=[TEXT_SECTION])
    xlsx_package(f"{out}/error_format-twin.xlsx", [("Journal", None, sheet % (text("E3", "#DIV/0!") + text("F3", "#DIV/0!")))])
    # stale_late: the formulas are named as in the usual order.
    late = (text("A2", "1") + text("B2", d) + text("C2", "Bank") + '<c r="D2"><v>100.25</v><f>100+0.25</f></c>'
             + text("F2", "a"))
    late = '<row r="1">%s</row><row r="2">%s</row><row r="3">%s</row>' % (
        head, late, credit % ('<c r="E3"><v>100.25</v><f>D2</f></c>' + text("F3", "b")))
    xlsx_package(f"{out}/stale_late.xlsx", [("Journal", None, late)], stale=True)
    xlsx_package(f"{out}/stale_late-expat.xlsx", [("Journal", None, late + "<!-- expat -->")], stale=True)
    xlsx_package(f"{out}/stale_late-twin.xlsx",
                 [("Journal", None, late.replace("<f>100+0.25</f>", "").replace("<f>D2</f>", ""))])
    # hidden_sheet, very_hidden: the active sheet, second of two, is hidden.
    journal = sheet % ('<c r="E3"><v>10</v></c>' + text("F3", "b"))
    notes = '<row r="1"><c r="A1" t="inlineStr"><is><t>not the journal</t></is></c></row>'
    for name, state in (("hidden_sheet", "hidden"), ("very_hidden", "veryHidden")):
        xlsx_package(f"{out}/{name}.xlsx", [("Notes", None, notes), ("Journal", state, journal)], active=1)
        xlsx_package(f"{out}/{name}-twin.xlsx", [("Notes", None, notes), ("Journal", None, journal)], active=1)


def main(out):
    late_value(out)
    xls_cases(out)
    xlsx_cases(out)


if __name__ == "__main__":
    main(sys.argv[1])
