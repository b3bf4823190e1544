// The Quicken Interchange Format (QIF): the reader of statement files
// (accounts, transactions, splits, security lists) and the writer shaped
// for one of the target programs (TQIFTarget).
#pragma once

#include "model/ParsedTransaction.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The target programs of the writer; a target is passed around as its
// index (QIFTarget). The names and everything that depends on the target
// come from one table (QIFParser.cpp).
enum TQIFTarget : uint8_t {
    qtQuickenWindows,        // "Quicken Windows (current)"
    qtQuicken2005,           // "Quicken 2005-2017 Win"
    qtBanktivity,            // "Banktivity"
    qtMSMoney,               // "MS Money or other"
    qtNetSuite,              // "NetSuite"
    qtMYOB,                  // "MYOB"
    qtReckon,                // "Reckon"
    qtYNAB,                  // "YNAB"
    qtQuickenMac2007,        // "Quicken 2007 for Mac"
    qtQuickenUK,             // "Quicken UK"
    qtAccountEdge,           // "AccountEdge"
    qtOldMSMoneyNonUS,       // "old MS Money non US"
    qtQuicken4,              // "Quicken 4"
    qtQuickenFrench2015,     // "Quicken French 2015-16"
    qtQuickenFrenchBefore,   // "Quicken French before 2015-16"
    qtCrescendo,             // "Crescendo"
    qtTargetCount
};

// Groups class operations and process-wide settings; never instantiated.
class TQIFParser {
public:
    TQIFParser() = delete;

    // ------------------------------------------------------------ reader

    // Reads QIF lines into accounts, transactions and splits; clears
    // `transactions` first and appends every transaction record to it.
    // A line "^" followed by more text is split in two inside `list`.
    // Raises LoadCallback (0, 0, none) first, (1, count, T) after each
    // record appended (a false answer stops the reading) and (2, count,
    // none) at the end. Answers the number of records read (memorized
    // records included, though they are not appended).
    static int ParseStrings(QStringList& list, TParsedTransactionList& transactions,
                            const TLoadCallback& LoadCallback, const QString& aDateFormat);
    // Whether the reader reads two-digit years after "'" the Quicken way.
    static void ProcessQuickenDates(bool value);
    static bool QuickenDates();

    // Replaces the content of `items` with the account types a QIF file
    // can carry: "Bank", "CCard", "Cash", "Invst", "Invoice".
    static void FillAccountTypes(QStringList& items);

    // ------------------------------------------------------------ writer

    // Builds the lines with SaveQIF and writes them with TFileHelper in the
    // output encoding `encoding`. When the lines cannot be built nothing is
    // written. False with the reason in ErrorMessage on failure.
    static bool SaveQIFFile(const QString& filename, uint8_t encoding, const TTransactionRefs& list,
                            const QString& QIFDateFormat, const QString& QIFDecimalSeparator,
                            int AmountDecimals, int SharesDecimals, bool AlwaysMarkCleared,
                            uint8_t QIFTarget, bool ChecksToPrint, bool AddSecuritiesSection,
                            int NameLimit, int MemoLimit, int CategoryLimit, QString& ErrorMessage);
    // Fills `lines` with the QIF text of `list` (sorted by account on a
    // copy; the transactions are not changed). False with a message when
    // there is nothing to write or a transaction has no date (then
    // `lines` stays empty).
    static bool SaveQIF(QStringList& lines, const TTransactionRefs& list, const QString& QIFDateFormat,
                        const QString& QIFDecimalSeparator, int AmountDecimals, int SharesDecimals,
                        bool AlwaysMarkCleared, uint8_t QIFTarget, bool ChecksToPrint,
                        bool AddSecuritiesSection, int NameLimit, int MemoLimit, int CategoryLimit,
                        QString& ErrorMessage);
    // Clears `QIFLines` and fills it with the record of T, closed by "^".
    // An empty decimal separator means ".".
    static QStringList& TransactionToQIF(const TParsedTransaction& T, QStringList& QIFLines,
                                         const QString& QIFDecimalSeparator, int AmountDecimals,
                                         int SharesDecimals, bool AlwaysMarkCleared,
                                         uint8_t QIFTarget, bool ChecksToPrint);
    // Clears `QIFLines` and fills it with the header of account A (nullptr:
    // no account): for the targets that list accounts the four lines
    // "!Account", "N" name, "T" type, "^" (also appended to AccountLines),
    // then "!Type:" type.
    static QStringList& QIFAccountInfo(const TParsedAccount* A, QStringList& QIFLines,
                                       QStringList& AccountLines, uint8_t QIFTarget,
                                       int AccountCount);
    // Adds QIFType + QIFValue to QIFLines, when QIFValue is not empty;
    // control characters in the value become spaces.
    static void TransactionItemToQIF(QStringList& QIFLines, const QString& QIFType,
                                     const QString& QIFValue);
    // The QIF type name of an account type text: "Bank" (also for credit
    // lines and savings), "CCard", "Cash", "Invst", "Oth A", "Oth L",
    // "Invoice", "Bill"; "Bank" for every type that has no QIF name.
    static QString QIFAccountType(const QString& RawAccountType);
    // The action trimmed and upper-cased; "BUY..." / "SELL..." other than
    // "BUYX" / "SELLX" become "BUY" / "SELL".
    static QString GetInvestmentAction(const QString& RawAction);
    // "*" -> "-", "…" -> ".", "!" -> ".".
    static QString Cleanup(const QString& s);
    // The category with its tags (" /tag1 /tag2"), cleaned and cut to
    // aLimit characters (0 or less: no cut).
    static QString PrepareCategory(const QString& aCategory, const QString& aTag, int aLimit);
    // True for the Quicken targets that expect a "U" amount line.
    static bool TargetIsQuicken(uint8_t target);
    // The date format a target always gets; empty when it takes the
    // chosen one.
    static QString OutputDateFormatForTarget(uint8_t QIFTarget);
    // Inserts at the top of QIFLines the account list of `AccList`:
    // "!OPTION:AUTOSWITCH", per account "N" name, "T" type, "^", then
    // "!CLEAR:AUTOSWITCH" and "!OPTION:AUTOSWITCH".
    static QStringList& QIFAccountListInfo(const std::vector<const TParsedAccount*>& AccList,
                                           QStringList& QIFLines);

    // The target names, by TQIFTarget.
    static const QStringList& QIFTargetNames();
    // Replaces the content of `list` with the target names.
    static void FillQIFTargets(QStringList& list);

    // Process-wide writer settings (SaveQIF sets them from its arguments).
    static void SetDateFormat(const QString& value);  // "MM/DD'YYYY" at start
    static void SetNameLimit(int value);              // 64
    static void SetMemoLimit(int value);              // 64
    static void SetCategoryLimit(int value);          // 40
    // When on, a transaction without check number writes its reference.
    static void SetPassTransactionID(bool value);     // off
    static const QString& DateFormat();

    // Puts every process-wide setting of the reader and writer back to its
    // start value.
    static void ResetForTests();

private:
    static inline bool FQuickenDates = false;
    static inline QString FDateFormat = QStringLiteral("MM/DD'YYYY");
    static inline int FNameLimit = 64;
    static inline int FMemoLimit = 64;
    static inline int FCategoryLimit = 40;
    static inline bool FPassTransactionID = false;
};
