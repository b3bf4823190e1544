// Bank statements in the MT940 format (files ".STA", ".940", ".MT940"):
// the reader (TMT940Parser::ParseStrings) and the writer (TMT940Writer).
//
// A statement is a run of tagged lines ":20:", ":25:" (account), ":28C:",
// ":60F:" (opening balance), pairs of ":61:" (statement line) and ":86:"
// (information, possibly continued on untagged lines, which keep their own
// spaces), and ":62F:" (closing balance); a file may hold several
// statements, each possibly framed by SWIFT blocks ("{1:...}{2:...}{4:"
// ... "-}").
#pragma once

#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// State of the reader between lines.
struct TMT940Flags {
    bool f61 = false;          // the current transaction has its ":61:" line
    bool f86 = false;          // ... and its ":86:" line
    bool needcreate = true;    // the next ":61:" must open a transaction first
    QString f25;               // account identification of the statement
    QString f28;               // statement number
};

// The parts of a ":61:" statement line, read by its layout:
// value date (YYMMDD), optional entry date (MMDD), mark (C, D, RC, RD),
// optional funds code (a letter), amount (digits, decimal comma), type
// code (N, F or S and three characters), owner's reference and, after
// "//", the bank's reference.
struct TMT940StatementLine {
    QString ValueDate;      // "YYMMDD", empty when the line does not start with six digits
    QString EntryDate;      // "MMDD" or empty
    QString Mark;           // "C", "D", "RC", "RD"; empty when missing
    QString FundsCode;
    QString AmountText;     // as written, e.g. "1000,00"
    QString TypeCode;       // e.g. "NTRF", "S103"; empty when missing
    QString OwnerReference;
    QString BankReference;  // the text after "//"
    bool AmountRead = false;
    double Amount = 0;      // signed: debits (D, RC) negative, credits (C, RD) positive
};

// Splits a ":61:" value into its parts. False when the line does not hold
// a mark followed by a readable amount (the parts read so far are kept).
bool ReadMT940StatementLine(const QString& value, TMT940StatementLine& line);

// Reads an MT940 amount: digits with at most one decimal comma (or point)
// and no grouping ("1000,00", "1000,", "0,5"). False for anything else.
bool ReadMT940Amount(const QString& text, double& value);

// Splits one line into Tag and Value: ":61:..." gives Tag "61"; a line
// without a tag keeps its whole text in Value.
TagValue SplitMT940Line(const QString& line);

// Groups class operations only; never instantiated.
class TMT940Parser {
public:
    TMT940Parser() = delete;

    // Reads the statements of `list` into `transactions` (appended; the
    // list is not cleared), one transaction per ":61:" line, owned by
    // `transactions` and joined to the account of its statement's ":25:".
    // Each account's closing balance (":62F:") is spread over its
    // transactions as running balances. `LoadCallback` may be empty; an
    // answer false to an added transaction stops the reading. aDateFormat
    // and aCurrency are not used. Answers the count of `transactions`.
    static int ParseStrings(const QStringList& list, TParsedTransactionList& transactions,
                            const TLoadCallback& LoadCallback, const QString& aDateFormat,
                            const QString& aCurrency);
};

// Cleans a text for an MT940 field: accents and symbols reduced to ASCII
// (MintCleanup), control characters and line breaks to spaces, and every
// character dropped that the SWIFT character set does not allow (what
// stays: letters, digits, space and ' ( ) + , - . / :). "?" goes too: it
// starts the subfields of the information lines the writer makes.
QString CleanMT940Text(const QString& s);

// Writes transactions as an MT940 file: one statement per account, its
// rows in date order with a statement number (":28C:") at the first row
// and at each new day. Every statement adds up: the closing balance is the
// account's end balance, the opening balance that less the statement's
// lines.
class TMT940Writer {
public:
    TMT940Writer();
    TMT940Writer(const TMT940Writer&) = delete;
    TMT940Writer& operator=(const TMT940Writer&) = delete;

    // Builds the lines of `transactions` and writes them to aFileName in
    // Encoding. The list itself is not changed (the writer sorts a copy)
    // and neither are the transactions or their accounts. False with
    // ErrorMessage set when there is nothing to write, when a transaction
    // has no date (nothing is written then) or when the file cannot be
    // written.
    bool CreateFile(const TTransactionRefs& transactions, const QString& aFileName);
    // Builds the lines only (what CreateFile writes); false with
    // ErrorMessage set as above.
    bool CreateLines(const TTransactionRefs& transactions);

    const QStringList& Lines() const { return FLines; }
    const QString& ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const QString& v) { FErrorMessage = v; }
    uint8_t Encoding() const { return FEncoding; }
    void SetEncoding(uint8_t v) { FEncoding = v; }

private:
    void AddStatement(const TTransactionRefs& block, const QString& reference);
    void AddInformation(const TParsedTransaction& T);
    QString AmountText(double v) const;

    rtl::FormatSettings FS;  // decimal comma, no grouping
    QStringList FLines;
    QString FErrorMessage;
    uint8_t FEncoding;
};
