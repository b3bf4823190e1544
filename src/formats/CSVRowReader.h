// The row reader: turns the data rows of a delimited table into journal
// lines (TParsedTransaction) through a TCSVConfig. ParseCSVRows walks the
// lines; MapRowToTransaction fills one transaction from one split row:
// debit/credit markers, signs, check numbers, names with name types,
// accounts with their numbers, splits and the investment fields.
#pragma once

#include "formats/CSVFields.h"
#include "formats/CSVParser.h"
#include "model/ParsedTransaction.h"
#include "model/TextHelper.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// ------------------------------------------------------------ lookups

// The trimmed field of the column called Name: the first header name equal
// to it without regard to case picks the field of Row. Empty when no
// column has that name (an empty name finds none) or the row is too short.
QString GetRowValue(const QString& Name, const QStringList& Header, const QStringList& Row);
// As GetRowValue; true when the column exists (also when its field is
// empty), false (Value emptied) when it does not.
bool TryGetRowValue(const QString& Name, const QStringList& Header, const QStringList& Row,
                    QString& Value);

// The columns a configuration reads, resolved against one header list so
// that a row is mapped by index instead of searching the header for every
// field of every row. Each index follows the lookup rule of GetRowValue.
class TCSVRowColumns {
public:
    // A configuration field that is empty: its step is skipped.
    static constexpr int NotMapped = -2;
    // A configuration field that names no column of the header: its value
    // reads as the empty text.
    static constexpr int Missing = -1;

    TCSVRowColumns(const QStringList& Header, const TCSVConfig& Config);

    // How the amount columns are read.
    enum class TAmountMode {
        None,          // no amount column
        Single,        // AmountField: signed by the debit/credit markers
        Separate,      // AmountInField / AmountOutField, two different columns
        SameColumn,    // AmountInField equal to AmountOutField
    };

    struct TSplitColumns {
        int Amount = NotMapped;
        int Category = NotMapped;
        int Memo = NotMapped;
        QString DefaultCategory;  // the trimmed amount column name
    };

    QString DateFormat;  // CDateFormat of the configuration
    // The date of every line when no column holds the dates: today, read
    // once, so that a reading that runs past midnight dates its lines alike.
    TDate Today = 0;
    QStringList Captions;  // the header: a column's caption names it in a note
    int Date = NotMapped;
    int ColumnType = NotMapped;
    int Check = NotMapped;
    int Reference = NotMapped;
    int Reference2 = NotMapped;
    TAmountMode AmountMode = TAmountMode::None;
    int Amount = NotMapped;     // Single and SameColumn
    int AmountIn = NotMapped;   // Separate
    int AmountOut = NotMapped;  // Separate
    int Name = NotMapped;
    int SplitName = NotMapped;
    int Name2 = NotMapped;
    int Memo = NotMapped;
    std::vector<int> MemoContinuation;  // Details2, Details3 ... of a memo column Details1
    int Memo2 = NotMapped;
    int Category = NotMapped;
    int Tag = NotMapped;
    int ParentClass = NotMapped;
    int Class = NotMapped;
    int IIFType = NotMapped;
    int Address = NotMapped;
    int Cleared = NotMapped;
    int Reimbursed = NotMapped;
    int InvestmentAction = NotMapped;
    int SecurityName = NotMapped;
    int Ticker = NotMapped;
    int Price = NotMapped;
    int Quantity = NotMapped;
    int Commission = NotMapped;
    int AmountTransferred = NotMapped;
    int Balance = NotMapped;
    int NameType = NotMapped;
    int Entry = NotMapped;
    int Adjustment = NotMapped;
    int Billable = NotMapped;
    int BankID = NotMapped;
    int Account = NotMapped;
    int AccountID = NotMapped;
    int Currency = NotMapped;
    int AccountType = NotMapped;
    int SplitCount = 0;  // SplitCount of the configuration
    std::vector<TSplitColumns> Splits;  // the groups whose amount field is set
    int LastColumn = -1;  // the last column that any field reads (-1: none)

    // Hands `take` each column index a field reads (NotMapped or Missing
    // for a field that reads none; a column may come more than once).
    template <class TTake>
    void ForEachColumnRead(TTake&& take) const;

    // Moves T to the account of a row's account name, number and type
    // text, as T.AssignAccount(TParsedAccount::GetAccountLabel(...)) does,
    // and gives the account type they give (the type of the type text, else
    // the type of the name). The same few accounts come back on every row:
    // their labels and types are remembered, and so is the account found,
    // as long as the account list has not changed since.
    // A name written as number and name ("1000 · Checking") is looked up
    // by the label of its split (TParsedAccount::SplitAccountIDName), the
    // one its account gets: FinalName and FinalId are the name and number
    // the account ends up with (the split, else AName and AId).
    TParsedAccount* AssignRowAccount(QStringView AName, QStringView AId, QStringView ARawType,
                                     TParsedTransaction& T, uint8_t& Type, QString& FinalName,
                                     QString& FinalId) const;
    // The text of a trimmed field of Column: the text made for the same
    // column before when it is equal (rows share most values, and then
    // their transactions share the memory; TSharedTexts), else a new one.
    QString CellText(int Column, QStringView Value) const;
    // The trimmed texts before and after the first "/" of a name ("VENDOR/
    // Acme Ltd"), remembered for the rows that follow with the same name.
    void SplitNameAtSlash(const QString& AName, QString& NameType, QString& Payee) const;
    // TDateHelper::ConvertDate of a date cell under DateFormat, remembered
    // by text: rows repeat their dates. A remembered date that confirmed
    // its order confirms it again, so the order's evidence counts rows as
    // before.
    bool CellDate(const QString& Value, TDate& Date) const;

private:
    struct TDateMemo {
        TDate Date = 0;
        bool Read = false;
        int Confirmed = -1;
    };
    static constexpr qsizetype MaxDateMemos = 4096;
    mutable QHash<QString, TDateMemo> FDates;
    struct TAccountMemo {
        QString Name;
        QString Id;
        QString RawType;
        QString FinalName, FinalId;
        QString Label;
        uint8_t Type = 0;
        TParsedAccount* Account = nullptr;  // found for Label while the list was at ListState
        uint64_t ListState = 0;
    };
    // Recent accounts in slots picked by the hash of the name, in front of
    // the table of every account seen (bounded). Enough slots for a chart
    // of a thousand accounts to stay in them.
    static constexpr std::size_t RecentAccountSlots = 2048;
    mutable std::vector<TAccountMemo> FRecent = std::vector<TAccountMemo>(RecentAccountSlots);
    mutable QHash<QString, TAccountMemo> FAccounts;  // by account name
    mutable std::vector<TSharedTexts> FColumnTexts;  // by column
    mutable QString FSplitName, FSplitNameType, FSplitPayee;
    mutable TSharedTexts FNameTypes, FPayees;  // of the split names
};

template <class TTake>
void TCSVRowColumns::ForEachColumnRead(TTake&& take) const
{
    for (const TCSVFieldInfo& f : CSVFields())
        if (f.RowColumn) take(this->*f.RowColumn);
    for (int column : {Amount, AmountIn, AmountOut}) take(column);
    for (int column : MemoContinuation) take(column);
    for (const TSplitColumns& group : Splits) {
        take(group.Amount);
        take(group.Category);
        take(group.Memo);
    }
}

// ------------------------------------------------------------ mapping

// Fills T from one split data row: every configured field in turn, the
// account (found or created), the splits and the investment clean-up.
// True when the row is a transaction: T was touched and has a date, an
// amount or a quantity.
bool MapRowToTransaction(const QStringList& Header, const QStringList& Row,
                         const TCSVConfig& Config, TParsedTransaction& T);
// The same with the columns resolved beforehand.
bool MapRowToTransaction(const TCSVRowColumns& Columns, const QStringList& Row,
                         TParsedTransaction& T);
// The same for a split line (the row reader's way): texts are made only
// for the fields read.
bool MapRowToTransaction(const TCSVRowColumns& Columns, const TCSVLineFields& Row,
                         TParsedTransaction& T);

// ------------------------------------------------------------ reading

// What a reading tells its caller beyond the rows (each part may be null).
// A line of data that never becomes a journal line although it holds
// something is told in LeftOut (whose cap may keep only the first of a
// kind; the rest are counted), named by the reading's label, its line in
// the source and its text: a line without the field separator, a row
// whose amount did not read with no date to carry it, and a row with
// neither a date that reads nor an amount (with its date text, when it has
// one). So is a row read without the fields it holds past the last column:
// the header line's (without a header line, the last the reader names
// after the first lines of data) or the last the mapping reads, whichever
// is further. Lines that are empty, rows whose fields are all empty (or
// spaces), trailing empty fields and the closing totals line stay silent.
// Rows gets, for each journal line made, Source (FileIndex when negative)
// and the source line where its record begins, by Numbers (where the lines
// read stand in their source; without it line i is line i + 1).
struct TRowReport {
    TIssueList* LeftOut = nullptr;
    const TLineNumbers* Numbers = nullptr;
    TRowLines* Rows = nullptr;
    int Source = -1;
};

// Reads the data rows of Lines into Transactions and answers how many
// transactions this call added. Leading empty lines are removed from
// Lines itself. With Transactions null no transaction is made and only the
// callbacks run (the mapping window's preview); any callback may be empty.
// The passes after the rows (credit-only negation, the re-read of the
// dates under the learned date order, the sign reversal of the
// configuration) touch only the transactions this call added. With
// ReleaseLines the lines are let go as the rows are read (block by block,
// TTextLines::ReleaseBefore), so that their memory serves the transactions
// that follow: for a caller that never reads the lines again (they then
// read as empty texts); the list keeps its length.
// Report (may be null) takes what the reading tells beyond the rows.
int ParseCSVRows(TTextLines& Lines, const TCSVConfig& Config,
                 TParsedTransactionList* Transactions, const TCSVHeaderCallback& HeaderCallback,
                 const TCSVRowCallback& RowCallback, const TLoadCallback& LoadCallback,
                 const QString& ALabel, int FileIndex, bool ReleaseLines = false,
                 const TRowReport* Report = nullptr);
// The same on a list of texts.
int ParseCSVRows(QStringList& Lines, const TCSVConfig& Config,
                 TParsedTransactionList* Transactions, const TCSVHeaderCallback& HeaderCallback,
                 const TCSVRowCallback& RowCallback, const TLoadCallback& LoadCallback,
                 const QString& ALabel, int FileIndex, bool ReleaseLines = false,
                 const TRowReport* Report = nullptr);
