#!/usr/bin/python3
# Writes small journals as .xlsx workbooks whose cells show other than they
# hold, each beside a twin that holds what the first shows as plain text
# (the twin reads as the first one is read today). Run by
# tests/app/command_line_test.cpp with the output folder as its argument:
#   <case>.xlsx and <case>-twin.xlsx for each case below.
import re
import sys
import zipfile

import openpyxl

HEAD = ["Entry", "Date", "Account", "Debit", "Credit", "Memo"]
AMOUNT_HEAD = ["Entry", "Date", "Account", "Amount", "Memo"]


def save(path, head, rows, formats=None, hidden_rows=(), hidden_cols=(), stale=False, twin=False):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Journal"
    ws.append(head)
    for row in rows:
        ws.append(row)
    if twin:
        # The twin holds an error's text as text.
        for line in ws.iter_rows():
            for cell in line:
                if cell.data_type == "e":
                    cell.data_type = "s"
    for ref, fmt in (formats or {}).items():
        ws[ref].number_format = fmt
    for r in hidden_rows:
        ws.row_dimensions[r].hidden = True
    for c in hidden_cols:
        ws.column_dimensions[c].hidden = True
    if stale:
        wb.calculation.fullCalcOnLoad = True
    wb.save(path)
    if stale:
        # A generator's placeholder: each formula stored with the result 0.
        with zipfile.ZipFile(path) as z:
            parts = {n: z.read(n) for n in z.namelist()}
        sheet = parts["xl/worksheets/sheet1.xml"].decode()
        sheet = re.sub(r"(<f>[^<]*</f>)(<v\s*/>|<v></v>)?", r"\1<v>0</v>", sheet)
        parts["xl/worksheets/sheet1.xml"] = sheet.encode()
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for n, b in parts.items():
                z.writestr(n, b)


def journal(debit, credit, date="01/15/2024"):
    # A memo of two lines: the rows after it keep their sheet row as their line.
    return [[1, date, "Bank", debit, None, "a\nb"], [1, date, "Fees", None, credit, "b"]]


def main(out):
    cases = {
        # 1234.5 under "#,##0" shows 1,235 on both sides.
        "rounded": (HEAD, journal(1234.5, 1234.5), {"D2": "#,##0", "E3": "#,##0"}, {},
                    HEAD, journal("1,235", "1,235")),
        # The negative section writes no sign.
        "sign": (AMOUNT_HEAD, [[1, "01/15/2024", "Bank", -1234.5, "a"], [1, "01/15/2024", "Fees", 1234.5, "b"]],
                 {"D2": "#,##0.00;[Red]#,##0.00"}, {},
                 AMOUNT_HEAD, [[1, "01/15/2024", "Bank", "1,234.50", "a"], [1, "01/15/2024", "Fees", 1234.5, "b"]]),
        "percent": (HEAD, journal(0.125, 12.5), {"D2": "0.00%"}, {}, HEAD, journal("12.50%", 12.5)),
        "thousands": (HEAD, journal(1234567, 1234.6), {"D2": '#,##0.0,"K"'}, {}, HEAD, journal("1,234.6K", 1234.6)),
        # No day past 12: the text is read month first.
        "date": (HEAD, [[1, None, "Bank", 10, None, "a"], [1, None, "Fees", None, 10, "b"]],
                 {"B2": "dd/mm/yyyy", "B3": "dd/mm/yyyy"}, {"dates": True},
                 HEAD, [[1, "05/01/2024", "Bank", 10, None, "a"], [1, "05/01/2024", "Fees", None, 10, "b"]]),
        "formula": (HEAD, journal(100.25, "=D2"), {}, {}, HEAD, journal(100.25, None)),
        "stale": (HEAD, journal(100.25, "=D2"), {}, {"stale": True}, HEAD, journal(100.25, 0)),
        "errors": (HEAD, [[1, "01/15/2024", "Bank", 5, None, "a"], [1, "01/15/2024", "Fees", None, "#DIV/0!", "b"],
                          [2, "01/16/2024", "Bank", "#N/A", None, "c"], [2, "01/16/2024", "Fees", None, 1, "d"]],
                   {}, {},
                   HEAD, [[1, "01/15/2024", "Bank", 5, None, "a"], [1, "01/15/2024", "Fees", None, "#DIV/0!", "b"],
                          [2, "01/16/2024", "Bank", "#N/A", None, "c"], [2, "01/16/2024", "Fees", None, 1, "d"]]),
        "hidden": (HEAD, journal(7, 7) + [[2, "01/16/2024", "Bank", 1, None, "c"], [2, "01/16/2024", "Fees", None, 1, "d"]],
                   {}, {"hidden_rows": (3, 5), "hidden_cols": ("F",)},
                   HEAD, journal(7, 7) + [[2, "01/16/2024", "Bank", 1, None, "c"], [2, "01/16/2024", "Fees", None, 1, "d"]]),
        # Shown as what it holds, or outside the dates and amounts: silent.
        "silent": (HEAD + ["Qty"], [[1, "01/15/2024", "Bank", 1234.5, None, "a", 2.25],
                                    [1, "01/15/2024", "Fees", None, 1234.5, "b", 1]],
                   {"D2": "#,##0.00", "E3": "$#,##0.00", "G2": "0.0"}, {},
                   HEAD + ["Qty"], [[1, "01/15/2024", "Bank", "1,234.50", None, "a", "2.3"],
                                    [1, "01/15/2024", "Fees", None, "$1,234.50", "b", 1]]),
    }
    import datetime
    for name, (head, rows, formats, extra, twin_head, twin_rows) in cases.items():
        if extra.get("dates"):
            for row in rows:
                row[1] = datetime.datetime(2024, 1, 5)
        save(f"{out}/{name}.xlsx", head, rows, formats, extra.get("hidden_rows", ()),
             extra.get("hidden_cols", ()), extra.get("stale", False))
        save(f"{out}/{name}-twin.xlsx", twin_head, twin_rows, twin=True)


if __name__ == "__main__":
    main(sys.argv[1])
