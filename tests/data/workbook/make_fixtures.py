#!/usr/bin/python3
"""Writes the workbook fixtures of the workbook reader tests.

Run once from this folder with Debian's python3-xlsxwriter, python3-openpyxl
and python3-xlwt (/usr/bin/python3 make_fixtures.py); the files it writes
are committed with it. The expected texts live in
tests/formats/workbook_test.cpp.

fuzz_freexl_crash.xls is not written here: it is a damaged .xls that the
fuzz target produced from journal.xls, kept as a regression case.
"""
import datetime
import struct

import openpyxl
import xlsxwriter
import xlwt

from handmade import biff_record, compound_file


def journal_rows(ws, fmt):
    """A small journal with the awkward cells: a line break, a quote, the
    separator, an empty row, a boolean, rich text and cached formulas."""
    date = datetime.datetime(2024, 1, 15)
    ws.write_row(0, 0, ["Entry", "Date", "Account", "Debit", "Credit", "Memo"])
    ws.write_number(1, 0, 1)
    ws.write_datetime(1, 1, date, fmt["mdy"])
    ws.write_string(1, 2, "Cash")
    ws.write_number(1, 3, 1234.5, fmt["amount"])
    ws.write_string(1, 5, "Line one\nline two")
    ws.write_number(2, 0, 1)
    ws.write_datetime(2, 1, date, fmt["mdy"])
    ws.write_string(2, 2, "Sales, retail")
    ws.write_number(2, 4, 1234.5, fmt["amount"])
    ws.write_string(2, 5, 'He said "hi"')
    # row 4 stays empty
    ws.write_number(4, 0, 2)
    ws.write_datetime(4, 1, datetime.datetime(2024, 2, 29), fmt["dmy"])
    ws.write_string(4, 2, "Bank")
    ws.write_formula(4, 3, "=0.1+0.2", None, 0.30000000000000004)
    ws.write_boolean(4, 4, True)
    ws.write_rich_string(4, 5, fmt["bold"], "Rich ", "text")
    ws.write_formula(5, 0, "=SUM(D2:D5)", fmt["amount"], 1234.8)
    ws.write_formula(5, 1, '=A2&"x"', None, "1x")
    ws.write_formula(5, 2, "=1/0", None, "#DIV/0!")
    ws.write_formula(5, 3, "=D2>0", None, True)


def formats(wb):
    return {
        "mdy": wb.add_format({"num_format": "m/d/yyyy"}),
        "dmy": wb.add_format({"num_format": "dd/mm/yyyy"}),
        "amount": wb.add_format({"num_format": "#,##0.00"}),
        "bold": wb.add_format({"bold": True}),
    }


def shared_strings_xlsx():
    wb = xlsxwriter.Workbook("journal_shared.xlsx")
    ws = wb.add_worksheet("Journal")
    journal_rows(ws, formats(wb))
    wb.close()


def inline_strings_xlsx():
    # constant_memory writes every string inline (<is><t>...</t></is>).
    wb = xlsxwriter.Workbook("journal_inline.xlsx", {"constant_memory": True})
    ws = wb.add_worksheet("Journal")
    journal_rows(ws, formats(wb))
    wb.close()


def macro_xlsm():
    # The reader ignores the macro part; a placeholder stands for it.
    with open("vbaProject.bin", "wb") as f:
        f.write(b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 504)
    wb = xlsxwriter.Workbook("journal.xlsm")
    ws = wb.add_worksheet("Journal")
    wb.add_vba_project("vbaProject.bin")
    amount = wb.add_format({"num_format": "#,##0.00"})
    ws.write_row(0, 0, ["Entry", "Account", "Amount"])
    ws.write_row(1, 0, [7, "Rent"])
    ws.write_number(1, 2, -950, amount)
    wb.close()
    import os
    os.remove("vbaProject.bin")


def second_sheet_active_xlsx():
    wb = xlsxwriter.Workbook("second_active.xlsx")
    notes = wb.add_worksheet("Notes")
    notes.write_string(0, 0, "not the journal")
    journal = wb.add_worksheet("Journal")
    journal.write_row(0, 0, ["Entry", "Amount"])
    journal.write_row(1, 0, [1, 10.25])
    journal.activate()
    wb.close()


DATE_FORMATS = [
    "m/d/yyyy",
    "dd/mm/yyyy",
    "yyyy-mm-dd",
    "d-mmm-yy",
    "mmmm d, yyyy",
    "dddd",
    "h:mm AM/PM",
    "hh:mm:ss",
    "dd.mm.yyyy hh:mm",
    "mmm-yy",
]


def dates_xlsx():
    wb = xlsxwriter.Workbook("dates.xlsx")
    ws = wb.add_worksheet("Dates")
    when = datetime.datetime(2024, 3, 5, 14, 7, 9)
    for i, code in enumerate(DATE_FORMATS):
        ws.write_string(i, 0, code)
        ws.write_datetime(i, 1, when, wb.add_format({"num_format": code}))
    n = len(DATE_FORMATS)
    ws.write_string(n, 0, "[h]:mm")
    ws.write_number(n, 1, 1.5, wb.add_format({"num_format": "[h]:mm"}))
    ws.write_string(n + 1, 0, "General")
    ws.write_datetime(n + 1, 1, when)  # no format: stays a number
    wb.close()


def date1904_xlsx():
    wb = xlsxwriter.Workbook("date1904.xlsx", {"date_1904": True})
    ws = wb.add_worksheet("Journal")
    ws.write_datetime(0, 0, datetime.datetime(2024, 3, 5), wb.add_format({"num_format": "yyyy-mm-dd"}))
    ws.write_datetime(0, 1, datetime.datetime(2024, 3, 5))
    wb.close()


def openpyxl_xlsx():
    # A second writer: openpyxl's own shared strings and styles.
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Journal"
    ws.append(["Entry", "Date", "Amount"])
    ws.append([1, datetime.datetime(2024, 12, 31), 99.5])
    ws["B2"].number_format = "yyyy-mm-dd"
    ws["C2"].number_format = "0.00"
    ws.append([2, None, 0.125])
    ws["C3"].number_format = "0.0%"
    wb.save("journal_openpyxl.xlsx")


def journal_xls():
    wb = xlwt.Workbook()
    notes = wb.add_sheet("Notes")
    notes.write(0, 0, "not the journal")
    ws = wb.add_sheet("Journal")
    mdy = xlwt.easyxf(num_format_str="m/d/yyyy")
    iso = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    amount = xlwt.easyxf(num_format_str="#,##0.00")
    for c, h in enumerate(["Entry", "Date", "Account", "Debit", "Credit", "Memo"]):
        ws.write(0, c, h)
    ws.write(1, 0, 1)
    ws.write(1, 1, datetime.datetime(2024, 1, 15), mdy)
    ws.write(1, 2, "Cash")
    ws.write(1, 3, 1234.5, amount)
    ws.write(1, 5, "Line one\nline two")
    ws.write(2, 0, 1)
    ws.write(2, 1, datetime.datetime(2024, 1, 15), iso)
    ws.write(2, 2, "Sales, retail")
    ws.write(2, 4, 1234.5, amount)
    ws.write(2, 5, 'He said "hi"')
    ws.write(4, 0, 2.5)
    ws.write(4, 2, "Caf\u00e9")
    ws.write(4, 3, True)
    ws.write(4, 4, 100000)
    wb.active_sheet = 1
    notes.set_selected(False)
    ws.set_selected(True)
    wb.save("journal.xls")


def long_strings_xls():
    # Enough shared strings, some of them not Latin-1 and one longer than a
    # record, for the table to run on into CONTINUE records.
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Journal")
    for i in range(500):
        ws.write(i, 0, i)
        ws.write(i, 1, "Memo %d \u00fc\u20ac" % i)
    ws.write(500, 1, "x" * 10000)
    wb.save("long_strings.xls")


def encrypted_files():
    # An .xlsx protected by a password is a compound file with these streams.
    with open("encrypted.xlsx", "wb") as f:
        f.write(compound_file([("EncryptionInfo", b"\x04\x00\x04\x00\x40\x00\x00\x00"),
                               ("EncryptedPackage", bytes(range(256)) * 20)]))
    # A BIFF8 workbook whose globals start with a FILEPASS record (RC4).
    stream = (biff_record(0x0809, struct.pack("<HHHHII", 0x0600, 5, 0x0DBB, 0x07CC, 0, 0))
              + biff_record(0x002F, struct.pack("<HHH", 1, 1, 1) + b"\x11" * 48)
              + biff_record(0x000A, b""))
    with open("encrypted.xls", "wb") as f:
        f.write(compound_file([("Workbook", stream)]))


if __name__ == "__main__":
    shared_strings_xlsx()
    inline_strings_xlsx()
    macro_xlsm()
    second_sheet_active_xlsx()
    dates_xlsx()
    date1904_xlsx()
    openpyxl_xlsx()
    journal_xls()
    long_strings_xls()
    encrypted_files()
