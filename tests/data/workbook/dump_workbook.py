#!/usr/bin/python3
"""Prints the first sheet of a workbook, one JSON list per row, as an
independent reader sees it: python3-xlrd for .xls, python3-openpyxl for
.xlsx. Numbers print as numbers, dates as "date:YYYY-MM-DD" and text as
text, so a test can tell typed cells from text."""
import datetime
import json
import sys


def cell_xls(book, cell):
    import xlrd
    if cell.ctype == xlrd.XL_CELL_EMPTY:
        return None
    if cell.ctype == xlrd.XL_CELL_DATE:
        y, m, d, *_ = xlrd.xldate_as_tuple(cell.value, book.datemode)
        return "date:%04d-%02d-%02d" % (y, m, d)
    if cell.ctype == xlrd.XL_CELL_NUMBER and cell.value.is_integer():
        return int(cell.value)
    return cell.value


def main(path):
    rows = []
    if path.lower().endswith(".xls"):
        import xlrd
        book = xlrd.open_workbook(path, formatting_info=True)
        sheet = book.sheet_by_index(0)
        for r in range(sheet.nrows):
            rows.append([cell_xls(book, sheet.cell(r, c)) for c in range(sheet.ncols)])
    else:
        import openpyxl
        sheet = openpyxl.load_workbook(path).worksheets[0]
        for row in sheet.iter_rows():
            out = []
            for cell in row:
                v = cell.value
                if isinstance(v, datetime.datetime):
                    v = "date:" + v.strftime("%Y-%m-%d")
                out.append(v)
            rows.append(out)
    for row in rows:
        print(json.dumps(row, ensure_ascii=False))


main(sys.argv[1])
