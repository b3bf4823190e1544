#!/usr/bin/python3
# Writes the journal fixtures of the command-line tests: the same journal
# as CSV, .xlsx and .xls. Run with the system python (python3-openpyxl,
# python3-xlwt): /usr/bin/python3 make_fixtures.py
import datetime
import os

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = ["Entry", "Date", "Account", "Debit", "Credit", "Memo", "Name", "Class"]
ROWS = [
    ["1", datetime.date(2024, 1, 15), "Checking", None, 100.0, "Office supplies", "VENDOR/Acme Ltd", "Admin"],
    ["1", datetime.date(2024, 1, 15), "Office Expense", 100.0, None, "Office supplies", "VENDOR/Acme Ltd", "Admin"],
    ["2", datetime.date(2024, 1, 16), "Checking", 1250.5, None, "Deposit R&D", "CUSTOMER/Smith", ""],
    ["2", datetime.date(2024, 1, 16), "Sales", None, 1250.5, "Deposit R&D", "CUSTOMER/Smith", ""],
    ["3", datetime.date(2024, 2, 1), "Payroll Expenses", 75.25, None, "Wages", "EMPLOYEE/Jones", "Ops"],
    ["3", datetime.date(2024, 2, 1), "Checking", None, 75.25, "Wages", "EMPLOYEE/Jones", "Ops"],
]


def csv_text(value, is_date=False):
    if value is None:
        return ""
    if isinstance(value, datetime.date):
        return value.strftime("%m/%d/%Y")
    if isinstance(value, float):
        return "%.2f" % value
    return value


def write_csv():
    with open(os.path.join(HERE, "journal.csv"), "w", newline="") as f:
        f.write(",".join(HEADER) + "\r\n")
        for row in ROWS:
            f.write(",".join(csv_text(v) for v in row) + "\r\n")


def write_xlsx():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Journal"
    ws.append(HEADER)
    for r, row in enumerate(ROWS, start=2):
        for c, v in enumerate(row, start=1):
            if v is None:
                continue
            cell = ws.cell(row=r, column=c, value=v)
            if isinstance(v, datetime.date):
                cell.number_format = "mm/dd/yyyy"
            elif isinstance(v, float):
                cell.number_format = "0.00"
    wb.save(os.path.join(HERE, "journal.xlsx"))


def write_xls():
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Journal")
    date_style = xlwt.easyxf(num_format_str="mm/dd/yyyy")
    amount_style = xlwt.easyxf(num_format_str="0.00")
    for c, h in enumerate(HEADER):
        ws.write(0, c, h)
    for r, row in enumerate(ROWS, start=1):
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, datetime.date):
                ws.write(r, c, v, date_style)
            elif isinstance(v, float):
                ws.write(r, c, v, amount_style)
            else:
                ws.write(r, c, v)
    wb.save(os.path.join(HERE, "journal.xls"))


if __name__ == "__main__":
    write_csv()
    write_xlsx()
    write_xls()
