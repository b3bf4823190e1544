// Open Financial Exchange statements: the reader of both forms (the SGML
// form of OFX 1.x, whose elements need no end tags, and the XML form of
// OFX 2.x), the writer of OFX 1.0.2 statement files in three kinds (OFX,
// QFX, QBO) shaped for a target program, and the account-type list of the
// OFX output.
#pragma once

#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The kind of file written.
enum class TOFXKind : uint8_t { OFX, QFX, QBO };

// The program a file is shaped for.
enum TOFXApp : uint8_t {
    oaAny,
    oaQuickbooks,
    oaXero,
    oaPeachTree,
    oaQuadra,
    oaContabil,
    oaNetSuite,
    oaYNAB,
    oaSage,
    oaQuicken,
    oaAriett,
    oaMSMoney99,
    oaDomino,
    oaSimplyAccounting,
    oaPastel,
};

// What one write of a file needs besides its lines: the number formats
// and separators (explicit, never the process-wide ones), the kind, the
// target program, the encoding, and the FITIDs given so far (each one is
// written once per file).
struct TOFXWriteContext {
    QString AmountFormat;
    QString SharesFormat;
    rtl::FormatSettings Numbers;
    uint8_t Encoding = 0;
    TOFXKind Kind = TOFXKind::OFX;
    TOFXApp App = oaAny;
    QSet<QString> FITIDs;
};

// Groups class operations and process-wide settings; never instantiated.
class TOFXParser {
public:
    TOFXParser() = delete;

    // ------------------------------------------------------------ reader

    // Reads the lines of an OFX statement file into accounts and
    // transactions (texts in CDATA sections included; an amount that is
    // no strict OFX number goes to the amount reader). `transactions` is cleared first, then receives every
    // transaction read (it owns them); each transaction also joins its
    // account, and the securities listed by the file are registered.
    // `LoadCallback` (may be empty) is told (0, 0, nullptr) at the start,
    // (1, count, T) after each transaction (false stops the reading, the
    // transactions read so far are kept) and (2, 0, nullptr) at the end.
    // Answers the number of transactions read.
    static int ParseStrings(const QStringList& list, TParsedTransactionList& transactions,
                            const TLoadCallback& LoadCallback);

    // An OFX date-time text (YYYYMMDDHHMMSS.XXX[offset:zone], the time and
    // the zone optional) as a date; a date without time reads as 13:00 of
    // its day, the zone is not applied. Other texts go to the date reader;
    // 0 when nothing reads.
    static TDate OFXStrToDate(const QString& s);

    // Fixes the sign of an amount just read: a reward with the same sign
    // as the amount turns it round (and makes it a CREDIT or DEBIT); else,
    // when the transaction types are trusted, a DEBIT or CHECK that is
    // positive and a CREDIT or PAYMENT that is negative turn round.
    static void CorrectAmountSign(TParsedTransaction* T);

    // Whether CorrectAmountSign believes the transaction type (initially
    // false).
    static void SetTrustTransactionType(bool value);
    static bool TrustTransactionType();

    // Fills `items` with the account types an OFX file can carry.
    static void FillAccountTypes(QStringList& items);

    // ------------------------------------------------------------ writer

    // Builds the file with CreateOFX and writes it through the one atomic
    // file writer. False with a message when nothing could be built or the
    // file could not be written; an existing file is then left as it was.
    static bool CreateOFXFile(const QString& aFileName, const QString& OFXTarget, uint8_t encoding,
                              const TTransactionRefs& Transactionlist, const QString& bankid,
                              const QString& branchid, const QString& intubid, const QString& DecimalSeparator,
                              int AmountDecimals, int SharesDecimals, bool RegenerateReferences,
                              bool SeparateSplits, bool AllowEmptyName, bool AllowNonNumericChecks,
                              bool DeterministicReferences, bool AccountBalanceOverwrite, double AccountBalance,
                              bool SetEndDateAsToday, QString& ErrorMessage);

    // Fills `lines` with an OFX statement file of the transactions whose
    // amount is not 0 (in an investment statement also those that move
    // shares without amount): the header and sign-on block, then per
    // message set (bank, credit card, investment; each opened once) one
    // statement per account with its balance (an investment statement
    // lists its trades before its cash transactions), then the security
    // list with every security traded. The caller's transactions and accounts are not changed.
    // False with a message, and no lines, when a transaction to write has
    // no date or when there is nothing to write. `AllowEmptyName` has no
    // effect. `AccountBalance` replaces the accounts' balance when
    // `AccountBalanceOverwrite` is set and one account is written.
    static bool CreateOFX(const QString& OFXTarget, uint8_t encoding, const TTransactionRefs& Transactionlist,
                          QStringList& lines, const QString& bankid, const QString& branchid,
                          const QString& intubid, const QString& DecimalSeparator, int AmountDecimals,
                          int SharesDecimals, bool RegenerateReferences, bool SeparateSplits, bool AllowEmptyName,
                          bool AllowNonNumericChecks, bool DeterministicReferences, bool AccountBalanceOverwrite,
                          double AccountBalance, bool SetEndDateAsToday, QString& ErrorMessage);

    // The kind named by a target text ("QBO", "QFX" anywhere in it; else
    // OFX) and the program (its name anywhere in the text, spaces ignored).
    static TOFXKind GetOFXKind(const QString& aOFXTarget);
    static TOFXApp OFXApp(const QString& aOFXTarget);

    // A date as the target program expects it (YYYYMMDD, YYYYMMDDHHMMSS,
    // with ".000" and the local zone's whole hours "[h]").
    static QString OFXDateToStr(TOFXApp app, TDate d);

    // An element line: the tag, the cleaned and trimmed value, and its end
    // tag when all tags are closed or `CloseThisTag`; empty when the value
    // is empty (AddOFXTag then adds nothing).
    static QString OFXTag(const QString& aOFXTag, const QString& value, bool CloseThisTag = false);
    static void AddOFXTag(QStringList& OFXLines, const QString& aOFXTag, const QString& value,
                          bool CloseThisTag = false);

    // The OFX account type named by a type text: CREDITCARD, INVESTMENT,
    // CREDITLINE, SAVINGS, else CHECKING.
    static QString OFXAccountType(const QString& RawAccountType);

    // Puts the bank's Intuit id into the sign-on block of an OFX text (and,
    // with ForceCurrency, `Currency` into every CURDEF). True when the
    // sign-on block was found.
    static bool InjectIntuitID(QStringList& list, const QString& INTU_BID, bool ForceCurrency,
                               const QString& Currency);

    // Settings of the writer (process-wide; CreateOFX sets the memo limit,
    // closing of tags, check, reference and split settings for its call).
    static void SetMemoLimit(int limit);
    static void SetAddDescriptionToPayee(bool value);
    static void SetNonNumericChecks(bool value);
    static void SetCloseAllTags(bool value);
    static void SetGenerateUniqueReference(bool value);
    static void SetDeterministicReference(bool value);
    static void MakeSplitTransactionsSeparate(bool value);
    static void SetForceCurrency(bool Force, const QString& Currency);
    static void SetDefaultCurrency(const QString& s);
    static QString GetDefaultCurrency();
    static void SetDefaultAccountID(const QString& s);
    static QString GetDefaultAccountID();
    static void SetDefaultAccountType(const QString& s);
    static QString GetDefaultAccountType();
    static void SetDefaultBankingINTUBID(const QString& s);
    static QString GetDefaultBankingINTUBID();
    static void SetDefaultCreditCardINTUBID(const QString& s);
    static QString GetDefaultCreditCardINTUBID();
    static void SetDefaultInvestmentINTUBID(const QString& s);
    static QString GetDefaultInvestmentINTUBID();
    // Every writer setting back to its start value (tests).
    static void ResetWriterSettingsForTests();

    // -------------------------------------------- records of a statement

    // The record of a bank or credit-card transaction (or, for a split
    // parent while splits are written separately, one record per split
    // with an amount).
    static void AddTransaction(QStringList& OFXLines, const TParsedTransaction* T, TOFXWriteContext& context);
    // An investment buy or sell (a Quantity of 0 without BUY or SELL
    // action writes nothing); its SECID is that of TradeSecurity.
    static void AddInvestmentTransaction(QStringList& OFXLines, const TParsedTransaction* T,
                                         TOFXWriteContext& context);
    // A cash transaction of an investment account.
    static void AddInvestmentBankTransaction(QStringList& OFXLines, const TParsedTransaction* T,
                                             TOFXWriteContext& context);
    // The security list.
    static void OFXSecurities(QStringList& OFXLines, const std::vector<TSecurity>& LSecurities);
    // BUY for actions that begin with BUY, SELL for those that begin with
    // SELL, else the trimmed, upper-cased text.
    static QString GetInvestmentAction(const QString& RawAction);
    // A text reduced to plain ASCII (accents dropped by a table, other
    // characters the conversion's "?", control characters spaces).
    static QString NormalizeASCII(const QString& s);
};

// The next number of the process-wide reference counter (first 1).
int NextReferenceNumber();
// "&", "<" and ">" as entities, in one pass.
QString EscapeOFXText(const QString& s);
// A value made safe for an OFX element: control characters and line
// breaks become spaces, "<" and ">" are removed, "&" becomes a space.
QString CleanOFXText(const QString& s);

// An OFX number: optional sign, digits with at most one "." or "," as the
// decimal mark, no grouping ("1,500" is 1.5). False when `s` is none.
bool ReadOFXNumber(const QString& s, double& value);

// Decodes the five XML entities (&amp; &lt; &gt; &quot; &apos;, names in
// any letter case) and numeric character references (&#233; &#xE9;) in
// one pass: a decoded text is never looked at again. A reference to a
// control character gives a space; anything that is no valid entity stays
// as written.
QString DecodeOFXText(const QString& s);
