#!/usr/bin/python3
# Writes small journals as .xlsx workbooks whose cells show other than they
# hold, each beside a twin that holds what the first shows as plain text
# (the twin reads as the first one is read today). Run by
# tests/app/command_line_test.cpp with the output folder as its argument:
#   <case>.xlsx and <case>-twin.xlsx for each case below.
import datetime
import re
import sys
import zipfile

import openpyxl

HEAD = ["Entry", "Date", "Account", "Debit", "Credit", "Memo"]
AMOUNT_HEAD = ["Entry", "Date", "Account", "Amount", "Memo"]
HELPER_HEAD = HEAD + ["Helper"]  # a column that no mapping reads
LONG_DATE = "dddd, mmmm d, yyyy"
ACCOUNTING = '_("$"* #,##0.00_);_("$"* \\(#,##0.00\\);_("$"* "-"??_);_(@_)'
# The Accounting formats of Swedish, Swiss, Polish and Brazilian locales.
ACCOUNTING_KR = '_-* #,##0.00\\ "kr"_-;\\-* #,##0.00\\ "kr"_-;_-* "-"??\\ "kr"_-;_-@_-'
ACCOUNTING_CHF = '_ "CHF"\\ * #,##0.00_ ;_ "CHF"\\ * \\-#,##0.00_ ;_ "CHF"\\ * "-"??_ ;_ @_ '
ACCOUNTING_PLN = '_-* #,##0.00\\ "z\u0142"_-;\\-* #,##0.00\\ "z\u0142"_-;_-* "-"??\\ "z\u0142"_-;_-@_-'
ACCOUNTING_BRL = '_-"R$"\\ * #,##0.00_-;\\-"R$"\\ * #,##0.00_-;_-"R$"\\ * "-"??_-;_-@_-'

# Currency and Accounting formats of common locales: signs before and after
# the number, with and without a space, negatives with a sign or in
# parentheses, and a zero shown as a dash.
LOCALE_FORMATS = [
    ('_-[$\u00a5-411]* #,##0_-;-[$\u00a5-411]* #,##0_-;_-[$\u00a5-411]* "-"_-;_-@_-', 1234),
    ('_ [$\u20b9-4009]* #,##0.00_ ;_ [$\u20b9-4009]* -#,##0.00_ ;_ [$\u20b9-4009]* "-"??_ ;_ @_ ', 1234.5),
    ('[$\u20b9-4009]#,##0.00;([$\u20b9-4009]#,##0.00)', 1234.5),
    (ACCOUNTING_CHF, 1234.5),
    ('[$CHF-807]\\ #,##0.00;[$CHF-807]\\ -#,##0.00', 99.95),
    (ACCOUNTING_KR, 1234.5),
    ('#,##0.00"kr";-#,##0.00"kr"', 7.25),
    ('_-[$kr.-406]\\ * #,##0.00_-;\\-[$kr.-406]\\ * #,##0.00_-;_-[$kr.-406]\\ * "-"??_-;_-@_-', 99),
    ('[$kr.-406]#,##0.00;([$kr.-406]#,##0.00)', 99),
    ('#,##0.00\\ "K\u010d";\\-#,##0.00\\ "K\u010d"', 1234.5),
    ('#,##0.00\\ "Ft";\\-#,##0.00\\ "Ft"', 7),
    ('#,##0.00\\ "lei";\\(#,##0.00\\ "lei"\\)', 1234.5),
    (ACCOUNTING_PLN, 1234.5),
    (ACCOUNTING_BRL, 1234.5),
    ('[$\u20ba-41F]#,##0.00;-[$\u20ba-41F]#,##0.00', 1234.5),
    ('#,##0.00\\ [$\u20bd-419];\\-#,##0.00\\ [$\u20bd-419]', 7.25),
    ('[$\u20a9-412]#,##0;-[$\u20a9-412]#,##0', 1234),
    ('[$\u20aa-40D]\\ #,##0.00;[$\u20aa-40D]\\ \\-#,##0.00', 1234.5),
    ('[$R-1C09]\\ #,##0.00;[$R-1C09]\\ \\-#,##0.00', 1234.5),
    ('[$R-1C09]#,##0.00;[$R-1C09]-#,##0.00', 7),
    ('$#,##0.00;($#,##0.00)', 1234.5),
]


def locale_rows(twin):
    # Each format in an entry of its own: the amount, its negative and a
    # zero. The twin holds the values (a zero shown as a dash is an empty
    # side).
    rows = []
    for e, (fmt, v) in enumerate(LOCALE_FORMATS, 1):
        zero = None if twin and fmt.count(";") >= 2 else 0
        rows += [[e, "01/15/2024", "Bank", v, "a"], [e, "01/15/2024", "Fees", -v, "b"],
                 [e, "01/15/2024", "Cash", zero, "c"]]
    return rows


def locale_formats():
    return {f"D{r}": fmt for e, (fmt, _) in enumerate(LOCALE_FORMATS)
            for r in range(2 + 3 * e, 5 + 3 * e)}


# Formats that show a dash after the number: a whole amount's dash reads as
# the cell holds it; a minus sign after the decimals is told.
MINUS_ROWS = [[1, "01/15/2024", "Bank", 12, "a"], [1, "01/15/2024", "Fees", -12, "b"],
              [2, "01/15/2024", "Bank", 12, "c"], [2, "01/15/2024", "Fees", -12, "d"],
              [3, "01/15/2024", "Bank", 12, "e"], [3, "01/15/2024", "Fees", -12, "f"],
              [4, "01/15/2024", "Bank", 12, "g"], [4, "01/15/2024", "Fees", -12, "h"]]
MINUS_FORMATS = {"D2": "#,##0.\u2013", "D4": "#,##0.\u2014", "D6": '0.00"\u2013"', "D8": '0.00"\u2212"'}
MINUS_TWIN = [[1, "01/15/2024", "Bank", "12.\u2013", "a"], [1, "01/15/2024", "Fees", -12, "b"],
              [2, "01/15/2024", "Bank", "12.\u2014", "c"], [2, "01/15/2024", "Fees", -12, "d"],
              [3, "01/15/2024", "Bank", "12.00\u2013", "e"], [3, "01/15/2024", "Fees", -12, "f"],
              [4, "01/15/2024", "Bank", "12.00\u2212", "g"], [4, "01/15/2024", "Fees", -12, "h"]]


def save(path, head, rows, formats=None, hidden_rows=(), hidden_cols=(), stale=False, results=None, twin=False):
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
    wb.calculation.fullCalcOnLoad = stale
    wb.save(path)
    if stale or results:
        # The stored result of each formula: the one given (an error as an
        # error cell), else a generator's placeholder 0.
        with zipfile.ZipFile(path) as z:
            parts = {n: z.read(n) for n in z.namelist()}
        sheet = parts["xl/worksheets/sheet1.xml"].decode()

        def stored(m):
            value = (results or {}).get(m.group(1), "0")
            cell = m.group(0)[:m.end(2) - m.start(0)]
            if value.startswith("#"):
                cell = cell.replace("<c ", '<c t="e" ', 1)
            return f'{cell}<v>{value}</v>'

        sheet = re.sub(r'<c r="([A-Z]+[0-9]+)"[^>]*>(<f>[^<]*</f>)(<v\s*/>|<v></v>)?', stored, sheet)
        parts["xl/worksheets/sheet1.xml"] = sheet.encode()
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for n, b in parts.items():
                z.writestr(n, b)


def journal(debit, credit, date="01/15/2024"):
    # A memo of two lines: the rows after it keep their sheet row as their line.
    return [[1, date, "Bank", debit, None, "a\nb"], [1, date, "Fees", None, credit, "b"]]


# An error in each kind of mapped column (the account, the memo, an
# amount that does not read, one that reads as 0, the date), and in a
# column no mapping reads. The twin holds their texts.
ERRORS = [[1, "01/15/2024", "#REF!", 5, None, "#VALUE!", "#N/A"],
          [1, "01/15/2024", "Fees", None, 5, "b", None],
          [2, "#N/A", "Bank", 7, None, "c", None],
          [2, "01/15/2024", "Fees", "#N/A", "#DIV/0!", "d", None],
          [2, "01/15/2024", "Fees", None, 7, "e", None]]


# A journal whose rows 1 (the header) and 4 (a row left out) are hidden,
# with its helper column.
UNREAD_HIDDEN = [[1, "01/15/2024", "Bank", 5, None, "a", 1], [1, "01/15/2024", "Fees", None, 5, "b", 2],
                 [None, None, "Bank", "n/a", None, "x", 3]]


def day(d):
    return datetime.datetime(2024, 1, d)


def main(out):
    # name: (head, rows, formats, extra, twin head, twin rows)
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
        "date": (HEAD, [[1, day(5), "Bank", 10, None, "a"], [1, day(5), "Fees", None, 10, "b"]],
                 {"B2": "dd/mm/yyyy", "B3": "dd/mm/yyyy"}, {},
                 HEAD, [[1, "05/01/2024", "Bank", 10, None, "a"], [1, "05/01/2024", "Fees", None, 10, "b"]]),
        "formula": (HEAD, journal(100.25, "=D2"), {}, {}, HEAD, journal(100.25, None)),
        "stale": (HEAD, journal(100.25, "=D2"), {}, {"stale": True}, HEAD, journal(100.25, 0)),
        # Formulas without a result in a column no mapping reads, and on a
        # row left out (told as such): the journal takes nothing of them.
        "unread": (HELPER_HEAD, [[1, "01/15/2024", "Bank", 5, None, "a", "=ROW()"],
                                 [1, "01/15/2024", "Fees", None, 5, "b", "=ROW()"],
                                 [None, None, "Bank", "n/a", None, "=C4", None]], {}, {},
                   HELPER_HEAD, [[1, "01/15/2024", "Bank", 5, None, "a", None],
                                 [1, "01/15/2024", "Fees", None, 5, "b", None],
                                 [None, None, "Bank", "n/a", None, None, None]]),
        # Errors in every kind of mapped column, and in one no mapping reads.
        "errors": (HELPER_HEAD, ERRORS, {}, {}, HELPER_HEAD, ERRORS),
        "first-error": (HEAD, [[1, "#NAME?", "Bank", 5, None, "a"], [1, "#NAME?", "Fees", None, 5, "b"]], {}, {},
                        HEAD, [[1, "#NAME?", "Bank", 5, None, "a"], [1, "#NAME?", "Fees", None, 5, "b"]]),
        # The debit is used: the credit's rounding reaches nothing.
        "both": (HEAD, [[1, "01/15/2024", "Bank", 5, 1234.5, "a"], [1, "01/15/2024", "Fees", None, 5, "b"]],
                 {"E2": "#,##0"}, {},
                 HEAD, [[1, "01/15/2024", "Bank", 5, "1,235", "a"], [1, "01/15/2024", "Fees", None, 5, "b"]]),
        "hidden": (HEAD, journal(7, 7) + [[2, "01/16/2024", "Bank", 1, None, "c"], [2, "01/16/2024", "Fees", None, 1, "d"]],
                   {}, {"hidden_rows": (3, 5), "hidden_cols": ("F",)},
                   HEAD, journal(7, 7) + [[2, "01/16/2024", "Bank", 1, None, "c"], [2, "01/16/2024", "Fees", None, 1, "d"]]),
        "hidden-row": (HEAD, journal(7, 7), {}, {"hidden_rows": (3,)}, HEAD, journal(7, 7)),
        # Hidden where nothing reaches the journal: the header row, a helper
        # column and a row left out.
        "hidden-unread": (HELPER_HEAD, UNREAD_HIDDEN, {}, {"hidden_rows": (1, 4), "hidden_cols": ("G",)},
                          HELPER_HEAD, UNREAD_HIDDEN),
        # A stale workbook's formulas whose cells are told for themselves: a
        # rounded result, an error, a date that does not read (the placeholder
        # 0); the credit shows what it holds.
        "stale-own": (HEAD, [[1, "01/15/2024", "Bank", "=100+0.25", None, "a"],
                             [1, "01/15/2024", "Fees", None, "=D2", "=NA()"],
                             [2, "01/16/2024", "Bank", 5, None, "c"],
                             [2, "=DATE(2024,1,16)", "Fees", None, 5, "d"]],
                      {"D2": "0", "B5": "mm/dd/yyyy"},
                      {"stale": True, "results": {"D2": "100.25", "E3": "100.25", "F3": "#N/A"}},
                      HEAD, [[1, "01/15/2024", "Bank", "100", None, "a"],
                             [1, "01/15/2024", "Fees", None, 100.25, "#N/A"],
                             [2, "01/16/2024", "Bank", 5, None, "c"], [2, "01/00/1900", "Fees", None, 5, "d"]]),
        # Texts shown that do not read: a weekday alone, first and after a
        # date, a number in scientific notation, a fraction.
        "not-read": (HEAD, [[1, day(15), "Bank", 5, None, "a"], [1, day(15), "Fees", None, 5, "b"],
                            [2, day(12), "Bank", 123456789, None, "c"], [2, day(12), "Fees", None, 0.5, "d"],
                            [3, day(15), "Bank", 5, None, "e"], [3, day(12), "Fees", None, 5, "f"]],
                     {"B2": "dddd", "B3": "dddd", "B4": "mm/dd/yyyy", "B5": "mm/dd/yyyy", "B6": "dddd",
                      "B7": "mm/dd/yyyy", "D4": "0.00E+00", "E5": "# ?/?"}, {},
                     HEAD, [[1, "Monday", "Bank", 5, None, "a"],
                            [1, "Monday", "Fees", None, 5, "b"],
                            [2, "01/12/2024", "Bank", "1.23E+08", None, "c"],
                            [2, "01/12/2024", "Fees", None, "1/2", "d"],
                            [3, "Monday", "Bank", 5, None, "e"],
                            [3, "01/12/2024", "Fees", None, 5, "f"]]),
        # Values right of the header's last column, under a memo of two
        # lines: the row is read without them. Spaces there lose nothing.
        "past": (HELPER_HEAD, [[1, "01/15/2024", "Bank", 5, None, "a\nb", None, "   "],
                               [1, "01/15/2024", "Fees", None, 5, "b", None, 999.5, "see note"]], {}, {},
                 HELPER_HEAD, [[1, "01/15/2024", "Bank", 5, None, "a\nb", None],
                               [1, "01/15/2024", "Fees", None, 5, "b", None]]),
        # Shown as what it holds (a long date too), or outside the dates and
        # amounts: silent.
        "silent": (HEAD + ["Qty"], [[1, "01/15/2024", "Bank", 1234.5, None, "a", 2.25],
                                    [1, day(15), "Fees", None, 1234.5, "b", 1]],
                   {"D2": "#,##0.00", "E3": "$#,##0.00", "G2": "0.0", "B3": LONG_DATE}, {},
                   HEAD + ["Qty"], [[1, "01/15/2024", "Bank", "1,234.50", None, "a", "2.3"],
                                    [1, "Monday, January 15, 2024", "Fees", None, "$1,234.50", "b", 1]]),
        # An ordinary workbook: currency, accounting and date formats,
        # "General", formulas with their stored results.
        "ordinary": (HEAD, [[1, day(5), "Bank", 1234.5, None, "a"], [1, day(5), "Fees", None, "=D2", "b"],
                            [2, day(16), "Bank", 99.99, None, "c"], [2, day(16), "Fees", None, "=D4", "d"]],
                     {"B2": "mm/dd/yyyy", "B3": "m/d/yyyy", "B4": "mm/dd/yyyy", "B5": "mm/dd/yyyy",
                      "D2": ACCOUNTING, "E3": "$#,##0.00"},
                     {"results": {"E3": "1234.5", "E5": "99.99"}},
                     HEAD, [[1, "01/05/2024", "Bank", 1234.5, None, "a"], [1, "1/5/2024", "Fees", None, 1234.5, "b"],
                            [2, "01/16/2024", "Bank", 99.99, None, "c"], [2, "01/16/2024", "Fees", None, 99.99, "d"]]),
        # Zeros an accounting format shows as "$ -": an empty side, beside a
        # debit too, and on a row without a date (left out, as without an
        # amount). The twin leaves those cells empty.
        "dash": (HEAD, [[1, day(5), "Bank", 5, 0, "a"], [1, day(5), "Fees", 0, 5, "b"],
                        [None, None, "Cash", 0, None, "m"]],
                 {"B2": "mm/dd/yyyy", "B3": "mm/dd/yyyy", "E2": ACCOUNTING, "D3": ACCOUNTING, "D4": ACCOUNTING}, {},
                 HEAD, [[1, "01/05/2024", "Bank", 5, None, "a"], [1, "01/05/2024", "Fees", None, 5, "b"],
                        [None, None, "Cash", None, None, "m"]]),
        # Zeros shown by the Accounting formats of other currencies and by
        # zero sections of a dash, two dashes or a word: each cell is
        # written as it holds, silent. A 5 shown as "-" is still told.
        "dash-currencies": (HEAD, [[1, day(5), "Bank", 5, 0, "a"], [1, day(5), "Fees", 0, 5, "b"],
                                   [2, day(6), "Bank", 7, 0, "c"], [2, day(6), "Fees", 0, 7, "d"],
                                   [3, day(7), "Bank", 9, 0, "e"], [3, day(7), "Fees", 0, 9, "f"],
                                   [4, day(8), "Bank", 4, 0, "g"], [4, day(8), "Fees", 0, 4, "h"],
                                   [5, day(9), "Bank", 5, None, "i"], [5, day(9), "Fees", None, 5, "j"]],
                            {**{f"B{r}": "mm/dd/yyyy" for r in range(2, 12)},
                             "E2": ACCOUNTING_KR, "D3": ACCOUNTING_CHF, "E4": ACCOUNTING_PLN, "D5": ACCOUNTING_BRL,
                             "E6": '0.00;-0.00;"\u2013"', "D7": '0.00;-0.00;"\u2014"', "E8": '0.00;-0.00;"--"',
                             "D9": '0.00;-0.00;"nil"', "D10": '"-"'}, {},
                            HEAD, [[1, "01/05/2024", "Bank", 5, None, "a"], [1, "01/05/2024", "Fees", None, 5, "b"],
                                   [2, "01/06/2024", "Bank", 7, None, "c"], [2, "01/06/2024", "Fees", None, 7, "d"],
                                   [3, "01/07/2024", "Bank", 9, None, "e"], [3, "01/07/2024", "Fees", None, 9, "f"],
                                   [4, "01/08/2024", "Bank", 4, None, "g"], [4, "01/08/2024", "Fees", None, 4, "h"],
                                   [5, "01/09/2024", "Bank", "-", None, "i"],
                                   [5, "01/09/2024", "Fees", None, 5, "j"]]),
        # Every locale format reads as the cell holds it, in silence.
        "locale-currencies": (AMOUNT_HEAD, locale_rows(False), locale_formats(), {},
                              AMOUNT_HEAD, locale_rows(True)),
        "minus-formats": (AMOUNT_HEAD, MINUS_ROWS, MINUS_FORMATS, {}, AMOUNT_HEAD, MINUS_TWIN),
    }
    for name, (head, rows, formats, extra, twin_head, twin_rows) in cases.items():
        save(f"{out}/{name}.xlsx", head, rows, formats, extra.get("hidden_rows", ()),
             extra.get("hidden_cols", ()), extra.get("stale", False), extra.get("results"))
        save(f"{out}/{name}-twin.xlsx", twin_head, twin_rows, twin=True)


if __name__ == "__main__":
    main(sys.argv[1])
