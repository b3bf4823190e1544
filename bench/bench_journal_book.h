// A journal workbook written by libxlsxwriter the way a spreadsheet saves
// one (its texts shared strings), for the benchmarks that load one.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <initializer_list>
#include <xlsxwriter.h>

// The accounts of the generated journals.
inline const char* const kJournalAccounts[] = {"Checking", "Savings",          "Rent Expense", "Office Supplies",
                                               "Sales",    "Accounts Payable", "Utilities",    "Petty Cash"};

// A new workbook at `path` with one sheet, "Journal", whose first row is
// `header`, and the formats of its dates ("mm/dd/yyyy") and amounts.
// Closing the book writes the file.
struct TJournalBook {
    lxw_workbook* Book = nullptr;
    lxw_worksheet* Sheet = nullptr;
    lxw_format* Date = nullptr;
    lxw_format* Amount = nullptr;

    TJournalBook(const QString& path, const char* amountFormat, std::initializer_list<const char*> header)
    {
        const QByteArray native = QFile::encodeName(path);
        Book = workbook_new(native.constData());
        Sheet = workbook_add_worksheet(Book, "Journal");
        Date = workbook_add_format(Book);
        format_set_num_format(Date, "mm/dd/yyyy");
        Amount = workbook_add_format(Book);
        format_set_num_format(Amount, amountFormat);
        lxw_col_t c = 0;
        for (const char* name : header)
            worksheet_write_string(Sheet, 0, c++, name, nullptr);
    }
    bool Close() { return workbook_close(Book) == LXW_NO_ERROR; }
};
