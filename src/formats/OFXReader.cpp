// The OFX reader: one tolerant tag scanner for the SGML and the XML form.
// It needs no well-formed document: every tag gets as its value the text
// up to the next "<", trimmed, so that in the SGML form a tag gets its
// element's content and in the XML form an end tag gets an empty value.
#include "formats/OFXParser.h"

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/TextHelper.h"
#include "model/rtl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <vector>

namespace {

// Read by CorrectAmountSign on every call and changed only through SetTrustTransactionType. While
// it is false, only the reward rule can turn an amount's sign round.
bool GTrustTransactionType = false;

// The aggregates that hold one investment transaction. A tag whose name
// occurs in this text starts (or, as an end tag, ends) a transaction.
const QString kInvestmentTransactionTags = QStringLiteral(
    "BUYDEBT,BUYMF,BUYOPT,BUYOTHER,BUYSTOCK,CLOSUREOPT,INCOME,INVEXPENSE,JRNLFUND,JRNLSEC,"
    "MARGININTEREST,REINVEST,RETOFCAP,SELLDEBT,SELLMF,SELLOPT,SELLOTHER,SELLSTOCK,SPLIT,TRANSFER");

// The texts a transaction aggregate may carry, one slot each.
enum TPendingField : int {
    pfTrnType,
    pfDtPosted,
    pfDtSettle,
    pfDtUser,
    pfDtTrade,
    pfTrnAmt,
    pfRewardEarned,
    pfFitID,
    pfName,
    pfMemo,
    pfCheckNum,
    pfRefNum,
    pfCurRate,
    pfCurSym,
    pfUniqueID,
    pfUniqueIDType,
    pfUnits,
    pfUnitPrice,
    pfMarkup,
    pfCommission,
    pfOptSellType,
    pfOptBuyType,
    pfFees,
    // This is not a field but the number of slots, which sizes FPending. It must stay last.
    pfCount
};

// Maps an exact tag text, with its angle brackets and in upper case as the scanner produces it, to
// the slot that tag fills.
struct TPendingTag {
    const char16_t* Tag;
    TPendingField Field;
};

// "<TOTAL>" shares the amount's slot: the later of the two wins.
constexpr std::array<TPendingTag, 24> kPendingTags = {{
    {u"<TRNTYPE>", pfTrnType},       {u"<DTPOSTED>", pfDtPosted},
    {u"<DTSETTLE>", pfDtSettle},     {u"<DTUSER>", pfDtUser},
    {u"<DTTRADE>", pfDtTrade},       {u"<TRNAMT>", pfTrnAmt},
    {u"<REWARDEARNED>", pfRewardEarned}, {u"<TOTAL>", pfTrnAmt},
    {u"<FITID>", pfFitID},           {u"<NAME>", pfName},
    {u"<MEMO>", pfMemo},             {u"<CHECKNUM>", pfCheckNum},
    {u"<REFNUM>", pfRefNum},         {u"<CURRATE>", pfCurRate},
    {u"<CURSYM>", pfCurSym},         {u"<UNIQUEID>", pfUniqueID},
    {u"<UNIQUEIDTYPE>", pfUniqueIDType}, {u"<UNITS>", pfUnits},
    {u"<UNITPRICE>", pfUnitPrice},   {u"<MARKUP>", pfMarkup},
    {u"<COMMISSION>", pfCommission}, {u"<OPTSELLTYPE>", pfOptSellType},
    {u"<OPTBUYTYPE>", pfOptBuyType}, {u"<FEES>", pfFees},
}};

// Linear search over the table. An end tag such as "</NAME>" never matches, so the empty value
// that an XML end tag gets cannot overwrite the slot its start tag filled. Answers -1 for tags
// that fill no slot.
int PendingFieldOf(const QString& tag)
{
    for (const TPendingTag& p : kPendingTags)
        if (tag == QStringView(p.Tag)) return p.Field;
    return -1;
}

// The statement aggregates and the account type each one gives its account.
struct TStatementTag {
    // Start and End are compared with the whole upper-cased tag. RawType is the type a new
    // statement's account starts with; an ACCTTYPE inside the account block replaces it.
    const char16_t* Start;
    const char16_t* End;
    const char16_t* RawType;
};
// ProcessTagOnce looks at every entry. A BANKTRANLIST met outside any statement also opens one,
// typed CHECKING.
constexpr std::array<TStatementTag, 3> kStatementTags = {{
    {u"<STMTRS>", u"</STMTRS>", u"CHECKING"},
    {u"<CCSTMTRS>", u"</CCSTMTRS>", u"CREDITCARD"},
    {u"<INVSTMTRS>", u"</INVSTMTRS>", u"INVESTMENT"},
}};

// The blocks that name the statement's own account.
constexpr std::array<const char16_t*, 3> kAccountFromStart = {u"<BANKACCTFROM>", u"<CCACCTFROM>",
                                                              u"<INVACCTFROM>"};
// IsOneOf only tests membership, so any of the three start tags opens the account block and any of
// the three end tags closes it, even when they are not a matching pair.
constexpr std::array<const char16_t*, 3> kAccountFromEnd = {u"</BANKACCTFROM>", u"</CCACCTFROM>",
                                                            u"</INVACCTFROM>"};

template <size_t N>
bool IsOneOf(const QString& tag, const std::array<const char16_t*, N>& list)
{
    for (const char16_t* t : list)
        if (tag == QStringView(t)) return true;
    return false;
}

// A number of the file: the strict OFX form first ("1,500" is 1.5); what
// that refuses ("1,000.50", "$5") goes to the amount reader, which gives
// 0 for a text that is no amount at all.
double OFXNumberOrZero(const QString& s)
{
    double v = 0;
    if (ReadOFXNumber(s, v)) return v;
    v = TAmountHelper::ConvertAmount(s);
    // Comparing -0.0 with 0 is true, so a negative zero comes back as plain 0.0.
    return v == 0 ? 0.0 : v;
}

const QLatin1String kCDataStart("<![CDATA[");
const QLatin1String kCDataEnd("]]>");

// The value that follows a tag, from `i` on: the text up to the next "<"
// that opens no CDATA section, trimmed. Entities are decoded outside CDATA
// sections; their content is taken as it stands. `i` moves to the "<" that
// ends the value (or the end of the buffer).
QString ReadValue(const QString& buffer, qsizetype& i)
{
    const qsizetype n = buffer.size();
    QString value;
    while (i < n) {
        qsizetype next = buffer.indexOf(u'<', i);
        if (next < 0) next = n;
        value += DecodeOFXText(buffer.mid(i, next - i));
        i = next;
        // The loop goes on only when the "<" opens a CDATA section. The section's content is
        // appended undecoded and scanning resumes after "]]>", so text on both sides joins one
        // value: "a<![CDATA[<b>]]>c<X>" gives "a<b>c" and leaves `i` at "<X>".
        if (i >= n || !QStringView(buffer).mid(i).startsWith(kCDataStart, Qt::CaseInsensitive)) break;
        const qsizetype from = i + kCDataStart.size();
        const qsizetype end = buffer.indexOf(kCDataEnd, from);
        if (end < 0) {
            // An unended section holds text up to the next tag, which is
            // read as a tag, so that one damaged value cannot swallow the
            // rest of the file.
            qsizetype stop = buffer.indexOf(u'<', from);
            if (stop < 0) stop = n;
            value += buffer.mid(from, stop - from);
            i = stop;
            break;
        }
        value += buffer.mid(from, end - from);
        i = end + kCDataEnd.size();
    }
    // Trimming comes after the joining, so blanks at the edges of CDATA content are trimmed too.
    return rtl::Trim(value);
}

// The state of one ParseStrings call.
class TOFXReader {
public:
    // Only references are kept. The result list and the callback must outlive the reader, as they
    // do inside ParseStrings.
    TOFXReader(TParsedTransactionList& transactions, const TLoadCallback& callback)
        : FTransactions(transactions), FCallback(callback)
    {
    }

    int Run(const QStringList& list);

private:
    // Scanning.
    void BuildBuffer(const QStringList& list);
    // Processes one tag with its value; false when reading stops.
    bool ProcessTag(const QString& tag, const QString& value);
    // Sets `rerun` when the tag only closed what was open and must be processed once more to open
    // its own statement or transaction.
    bool ProcessTagOnce(const QString& tag, const QString& value, bool& rerun);

    void ProcessSecurityTag(const QString& tag, const QString& value);
    bool IsTransactionStart(const QString& tag) const;
    bool IsTransactionEnd(const QString& tag) const;

    TParsedAccount* NewCurrentAccount();
    void DropCurrentAccountWhenEmpty();
    // Builds the pending transaction into the current account; false when
    // the callback asks to stop.
    bool CompleteTransaction();
    void ClearPending();
    // Ends the open statement: a transaction still open is completed into
    // the statement's own account first.
    bool CloseStatement();
    void Close();

    TParsedTransactionList& FTransactions;
    const TLoadCallback& FCallback;

    QString FBuffer;

    bool FStatementOpen = false;
    bool FTransactionOpen = false;
    // While this is set, ACCTID, BANKID, BRANCHID and ACCTTYPE change the current account. Outside
    // the block they are ignored, except an ACCTID inside CCACCTTO.
    bool FInAccountFrom = false;
    // While this is set, an ACCTID names a sub-account rather than the statement's account.
    bool FInCCAcctTo = false;
    // A BALAMT counts only while this is set: from LEDGERBAL until AVAILBAL or the end of
    // LEDGERBAL.
    bool FInLedgerBalance = false;
    bool FInSecurityList = false;
    bool FSecurityComplete = false;

    // The account that receives account tags and completed transactions. It is null before the
    // first statement and after an empty account is dropped.
    TParsedAccount* FCurrent = nullptr;
    std::vector<TParsedAccount*> FAccounts;  // this call's accounts, in order of creation

    // The texts of the open transaction, indexed by TPendingField. An empty slot means the tag was
    // not given.
    std::array<QString, pfCount> FPending;
    // The name of the investment aggregate that opened the transaction, without brackets, or empty
    // for STMTTRN.
    QString FPendingAction;
    QString FSecID, FSecIDType, FSecName, FSecTicker;
    // The number of transactions completed so far. It also numbers their rows from 1.
    int FCount = 0;
};

void TOFXReader::BuildBuffer(const QStringList& list)
{
    // Header lines before the body are dropped; the body's lines are
    // trimmed and joined without separator into one buffer that the
    // scanner walks with an index.
    qsizetype total = 0;
    for (const QString& line : list) total += line.size();
    FBuffer.reserve(total);
    bool started = false;
    for (const QString& line : list) {
        if (!started) {
            const QString upper = rtl::UpperCase(line);
            // Lines are skipped until one holds the root tag, in any letter case.
            qsizetype mark = upper.indexOf(QLatin1String("<OFX"));
            if (mark < 0) mark = upper.indexOf(QLatin1String("<OFC"));
            if (mark < 0) continue;
            started = true;
            const qsizetype gt = line.indexOf(u'>', mark + 4);
            // The body starts after the root tag's ">", so the root tag itself is never scanned. "
            // <OFX><SIGNONMSGSRSV1>" contributes "<SIGNONMSGSRSV1>". Without a ">" on that line,
            // the text after the four matched characters is kept.
            FBuffer += rtl::Trim(line.mid(gt >= 0 ? gt + 1 : mark + 4));
            continue;
        }
        // No separator is inserted, so a value spread over lines loses its line breaks:
        // "<MEMO>abc" then "def" reads "abcdef".
        FBuffer += rtl::Trim(line);
    }
}

int TOFXReader::Run(const QStringList& list)
{
    // The list is emptied before the start callback, so a caller sees it empty at (0, 0, nullptr).
    FTransactions.Clear();
    if (FCallback) FCallback(0, 0, nullptr);
    // On an exception, Close still hands over the accounts' transactions read so far and sends the
    // end callback before the exception goes on.
    try {
        BuildBuffer(list);
        const qsizetype n = FBuffer.size();
        qsizetype i = 0;
        while (i < n) {
            // The next tag: text before it, and text up to a stray ">", is
            // dropped.
            qsizetype p = FBuffer.indexOf(u'<', i);
            if (p < 0) p = n;
            // A ">" before the next "<" means the scanner is inside damaged markup. It skips just
            // past that ">" and looks again, so "x>y<A>" resumes at "y<A>".
            const qsizetype stray = QStringView(FBuffer).mid(i, p - i).indexOf(u'>');
            if (stray >= 0) {
                i += stray + 1;
                continue;
            }
            if (p >= n) break;
            qsizetype q = FBuffer.indexOf(u'>', p + 1);
            if (q < 0) break;  // a tag without its ">" at the very end is not processed
            // The whole tag, brackets included, is upper-cased for the comparisons. Anything
            // written inside the brackets after the name makes it match no known tag.
            const QString tag = rtl::UpperCase(FBuffer.mid(p, q - p + 1));
            i = q + 1;
            // Its value: the text up to the next tag (or the end), CDATA
            // sections included, trimmed.
            const QString value = ReadValue(FBuffer, i);
            if (!ProcessTag(tag, value)) break;
        }
    } catch (...) {
        Close();
        throw;
    }
    Close();
    return FCount;
}

bool TOFXReader::ProcessTag(const QString& tag, const QString& value)
{
    // A tag that closes what is open is processed again to open the next.
    for (int pass = 0; pass < 3; ++pass) {
        bool rerun = false;
        if (!ProcessTagOnce(tag, value, rerun)) return false;
        if (!rerun) break;
    }
    return true;
}

// This runs for every tag before any statement handling, so securities are collected wherever
// their list appears.
void TOFXReader::ProcessSecurityTag(const QString& tag, const QString& value)
{
    if (tag == u"<SECLIST>") {
        FInSecurityList = true;
        FSecID.clear();
        FSecIDType.clear();
        FSecName.clear();
        FSecTicker.clear();
    } else if (tag == u"<SECINFO>") {
        FSecurityComplete = false;
    } else if (tag == u"</SECINFO>") {
        FSecurityComplete = true;
    } else if (tag == u"</SECLIST>") {
        FInSecurityList = false;
        FSecurityComplete = true;
    } else if (FInSecurityList) {
        if (tag == u"<UNIQUEID>")
            FSecID = value;
        else if (tag == u"<UNIQUEIDTYPE>")
            FSecIDType = value;
        else if (tag == u"<SECNAME>")
            FSecName = value;
        else if (tag == u"<TICKER>")
            FSecTicker = value;
    }
    // A security is registered when its SECINFO or the whole list ends. One without UNIQUEID is
    // dropped, and the fields are cleared for the next one either way.
    if (FSecurityComplete) {
        if (!FSecID.isEmpty()) RegisterSecurity(FSecID, FSecIDType, FSecName, FSecTicker);
        FSecID.clear();
        FSecIDType.clear();
        FSecName.clear();
        FSecTicker.clear();
        FSecurityComplete = false;
    }
}

bool TOFXReader::IsTransactionStart(const QString& tag) const
{
    if (tag == u"<STMTTRN>") return true;
    // Strips "<" and ">", so "<BUYSTOCK>" gives "BUYSTOCK". Names are matched as substrings of the
    // list, so a name found inside a longer entry also counts.
    const QString name = tag.mid(1, tag.size() - 2);
    return !name.isEmpty() && kInvestmentTransactionTags.contains(name);
}

bool TOFXReader::IsTransactionEnd(const QString& tag) const
{
    if (tag == u"</STMTTRN>") return true;
    if (!tag.startsWith(u"</")) return false;
    const QString name = tag.mid(2, tag.size() - 3);
    return !name.isEmpty() && kInvestmentTransactionTags.contains(name);
}

bool TOFXReader::ProcessTagOnce(const QString& tag, const QString& value, bool& rerun)
{
    // The security scan sees the tag before any of the early returns below.
    ProcessSecurityTag(tag, value);

    // Statement start.
    const TStatementTag* start = nullptr;
    for (const TStatementTag& s : kStatementTags)
        if (tag == QStringView(s.Start)) start = &s;
    if (start || (tag == u"<BANKTRANLIST>" && !FStatementOpen)) {
        // A new statement while one is open first completes any open transaction into the old
        // account, then asks for a rerun that opens the new statement with its own account.
        if (FStatementOpen) {
            if (!CloseStatement()) return false;
            rerun = true;
        } else {
            FStatementOpen = true;
            NewCurrentAccount()->SetAccountRawType(QString::fromUtf16(start ? start->RawType : u"CHECKING"));
        }
        FInLedgerBalance = false;
        FInAccountFrom = false;
        return true;
    }
    // Statement end.
    for (const TStatementTag& s : kStatementTags) {
        if (tag == QStringView(s.End)) {
            if (FStatementOpen && !CloseStatement()) return false;
            FInCCAcctTo = false;
            FInLedgerBalance = false;
            FInAccountFrom = false;
            return true;
        }
    }
    // Outside a statement, account and transaction tags are ignored, including ORG and FID of a
    // sign-on block that comes before any statement. A current account without transactions is
    // deleted here.
    if (!FStatementOpen) {
        DropCurrentAccountWhenEmpty();
        return true;
    }

    // The statement's own account: identity tags count only inside its
    // account block (a transfer's target account never replaces it).
    if (IsOneOf(tag, kAccountFromStart)) {
        FInAccountFrom = true;
        return true;
    }
    if (IsOneOf(tag, kAccountFromEnd)) {
        FInAccountFrom = false;
        return true;
    }
    if (tag == u"<ACCTID>") {
        if (FInCCAcctTo) {
            // The first ACCTID in a CCACCTTO block becomes the sub-account. A different one later
            // starts a new account with the same identity, and the transactions that follow join
            // it. Repeating the same id changes nothing.
            if (FCurrent->SubAccountID().isEmpty()) {
                FCurrent->SetSubAccountID(value);
            } else if (FCurrent->SubAccountID() != value) {
                TParsedAccount* previous = FCurrent;
                TParsedAccount* A = NewCurrentAccount();
                A->SetAccountID(previous->AccountID());
                A->SetAccountName(previous->AccountName());
                A->SetAccountRawType(previous->AccountRawType());
                A->SetAccountType(previous->AccountType());
                A->SetCurrency(previous->Currency());
                A->SetBankID(previous->BankID());
                A->SetBranchID(previous->BranchID());
                A->SetIntuBID(previous->IntuBID());
                A->SetSubAccountID(value);
            }
        } else if (FInAccountFrom) {
            FCurrent->SetAccountID(value);
        }
        return true;
    }
    if (tag == u"<CCACCTTO>") {
        FInCCAcctTo = true;
        return true;
    }
    if (tag == u"</CCACCTTO>") {
        FInCCAcctTo = false;
        return true;
    }
    if (tag == u"<BANKID>" || tag == u"<BRANCHID>" || tag == u"<ACCTTYPE>") {
        if (FInAccountFrom) {
            if (tag == u"<BANKID>")
                FCurrent->SetBankID(value);
            else if (tag == u"<BRANCHID>")
                FCurrent->SetBranchID(value);
            else
                FCurrent->SetAccountRawType(value);
        }
        return true;
    }
    // These tags are reached only while a statement is open, and they apply to the current account
    // wherever they appear in it.
    if (tag == u"<INTU.BID>") {
        FCurrent->SetIntuBID(value);
        return true;
    }
    if (tag == u"<ORG>") {
        FCurrent->SetFinancialOrganization(value);
        return true;
    }
    if (tag == u"<FID>") {
        FCurrent->SetFinancialOrganizationID(value);
        return true;
    }
    if (tag == u"<CURDEF>") {
        FCurrent->SetCurrency(value);
        return true;
    }
    if (tag == u"<LEDGERBAL>") {
        FInLedgerBalance = true;
        return true;
    }
    if (tag == u"<AVAILBAL>" || tag == u"</LEDGERBAL>") {
        FInLedgerBalance = false;
        return true;
    }
    if (tag == u"<BALAMT>") {
        if (FInLedgerBalance) {
            // Kept as text in the system's number format, which the
            // account's balance is read with.
            double balance = 0;
            // The strict OFX form is tried first, then the amount reader. When neither reads, the
            // raw balance becomes an empty text.
            const bool read =
                ReadOFXNumber(value, balance) || TAmountHelper::TryConvertAmount(value, balance, false);
            FCurrent->SetRawBalance(read ? rtl::FloatToStr(balance == 0 ? 0.0 : balance) : QString());
        }
        return true;
    }

    if (IsTransactionStart(tag)) {
        // The aggregate's name becomes the investment action, for example "SELLMF". STMTTRN
        // carries none.
        const QString action = tag == u"<STMTTRN>" ? QString() : tag.mid(1, tag.size() - 2);
        // In the SGML form a new transaction may start while the last one is unended. The open one
        // is completed first, and the rerun then opens the new one with fresh slots.
        // FPendingAction still holds the old action during that completion.
        if (FTransactionOpen) {
            if (!CompleteTransaction()) return false;
            FTransactionOpen = false;
            rerun = true;
        } else {
            FPendingAction = action;
            FTransactionOpen = true;
            ClearPending();
        }
        return true;
    }
    if (IsTransactionEnd(tag)) {
        // An end tag with no transaction open is ignored.
        if (FTransactionOpen) {
            FTransactionOpen = false;
            if (!CompleteTransaction()) return false;
        }
        return true;
    }
    if (FTransactionOpen) {
        // When a tag repeats, its later value replaces the earlier one. Slot tags outside a
        // transaction are dropped.
        const int field = PendingFieldOf(tag);
        if (field >= 0) FPending[field] = value;
    }
    return true;
}

TParsedAccount* TOFXReader::NewCurrentAccount()
{
    FCurrent = new TParsedAccount();
    FAccounts.push_back(FCurrent);
    return FCurrent;
}

void TOFXReader::DropCurrentAccountWhenEmpty()
{
    if (!FCurrent || FCurrent->HasTransactions()) return;
    // Removing the account from FAccounts keeps Close from walking a deleted account.
    std::erase(FAccounts, FCurrent);
    delete FCurrent;
    FCurrent = nullptr;
}

void TOFXReader::ClearPending()
{
    for (QString& s : FPending) s.clear();
}

bool TOFXReader::CloseStatement()
{
    bool goOn = true;
    if (FTransactionOpen) {
        FTransactionOpen = false;
        goOn = CompleteTransaction();
    }
    // FCurrent stays set, so an account that got no transaction is dropped at the next tag read
    // outside a statement.
    FStatementOpen = false;
    FInCCAcctTo = false;
    FInAccountFrom = false;
    return goOn;
}

bool TOFXReader::CompleteTransaction()
{
    // Makes an account when none is current, so every transaction has one to join.
    if (!FCurrent) NewCurrentAccount();
    auto* T = new TParsedTransaction();
    const auto& P = FPending;
    auto date = [&](TPendingField f) { return TOFXParser::OFXStrToDate(P[f]); };
    auto number = [&](TPendingField f) { return OFXNumberOrZero(P[f]); };

    // The first date text given wins, in the order posted, user, settle, trade. A text that does
    // not read still wins and gives date 0.
    for (TPendingField f : {pfDtPosted, pfDtUser, pfDtSettle, pfDtTrade}) {
        if (!P[f].isEmpty()) {
            T->SetTransDate(date(f));
            break;
        }
    }
    // A missing initiated, settle or trade date falls back to the transaction date chosen above.
    T->SetInitiatedDate(P[pfDtUser].isEmpty() ? T->Date() : date(pfDtUser));
    T->SetSettleDate(P[pfDtSettle].isEmpty() ? T->Date() : date(pfDtSettle));
    T->SetTradeDate(P[pfDtTrade].isEmpty() ? T->Date() : date(pfDtTrade));
    if (!P[pfOptSellType].isEmpty()) T->SetOptionSellType(P[pfOptSellType]);
    if (!P[pfOptBuyType].isEmpty()) T->SetOptionBuyType(P[pfOptBuyType]);
    // The reward is set before the amount because CorrectAmountSign compares the two signs.
    if (!P[pfRewardEarned].isEmpty()) T->SetReward(number(pfRewardEarned));
    if (!P[pfTrnType].isEmpty()) T->SetTransType(P[pfTrnType]);
    if (!P[pfTrnAmt].isEmpty()) {
        T->SetAmount(number(pfTrnAmt));
        TOFXParser::CorrectAmountSign(T);
    }
    if (!P[pfCurSym].isEmpty()) T->SetCurrency(P[pfCurSym]);
    // The rate is taken only when the amount text reads as positive. That is the text as given,
    // before CorrectAmountSign may turn the sign; an empty amount reads 0 and gives no rate.
    if (!P[pfCurRate].isEmpty() && number(pfTrnAmt) > 0) T->SetRate(number(pfCurRate));
    if (!P[pfMemo].isEmpty()) T->SetRawMemo(RemoveDoubleSpaces(P[pfMemo]));
    if (!P[pfName].isEmpty()) T->SetRawName(P[pfName]);
    if (!P[pfCheckNum].isEmpty()) T->SetRawCheckNum(P[pfCheckNum]);
    if (!P[pfRefNum].isEmpty()) T->SetReference2(P[pfRefNum]);
    // FITID becomes the main reference and REFNUM the second one.
    if (!P[pfFitID].isEmpty()) T->SetReference(P[pfFitID]);
    if (!FPendingAction.isEmpty()) T->SetInvestmentAction(FPendingAction);
    if (!P[pfUniqueID].isEmpty()) {
        T->SetSecurityID(P[pfUniqueID]);
        T->SetSecurityType(P[pfUniqueIDType]);
    }
    if (!P[pfUnitPrice].isEmpty()) T->SetPrice(number(pfUnitPrice));
    if (!P[pfCommission].isEmpty()) T->SetCommission(number(pfCommission));
    if (!P[pfUnits].isEmpty()) T->SetQuantity(number(pfUnits));
    if (!P[pfFees].isEmpty()) T->SetFees(number(pfFees));
    if (!P[pfMarkup].isEmpty()) T->SetMarkup(number(pfMarkup));
    // The slots are cleared so that no value leaks into the next transaction.
    ClearPending();

    ++FCount;
    T->SetRow(FCount);
    FCurrent->AddTransaction(T);
    // The transaction is already in its account when the callback says false, so it is kept with
    // the others.
    return !FCallback || FCallback(1, FCount, T);
}

void TOFXReader::Close()
{
    for (TParsedAccount* A : FAccounts) {
        const TTransactionRefs& list = A->Transactions();
        // An account counts as newest-first when it has at least two transactions and the first is
        // dated later than the last.
        const bool newestFirst = A->TransactionCount() >= 2 && list.front()->Date() > list.back()->Date();
        A->ApplyBalance(newestFirst, newestFirst);
        A->PopulateSecurities();
        for (TParsedTransaction* T : list) {
            if (!T) continue;
            T->EnhanceMemo();
            // Transactions reach the caller's list account by account, in the order the accounts
            // were created, not in their file order across accounts.
            FTransactions.Add(T);
        }
    }
    DropCurrentAccountWhenEmpty();
    if (FCallback) FCallback(2, 0, nullptr);
}

}  // namespace

int TOFXParser::ParseStrings(const QStringList& list, TParsedTransactionList& transactions,
                             const TLoadCallback& LoadCallback)
{
    // Each call gets a fresh reader. Only the trust setting and the registered securities outlive
    // it.
    TOFXReader reader(transactions, LoadCallback);
    return reader.Run(list);
}

TDate TOFXParser::OFXStrToDate(const QString& s)
{
    QString dt = s;
    // The zone in brackets is cut off and not applied.
    const qsizetype bracket = dt.indexOf(u'[');
    if (bracket >= 0) dt.truncate(bracket);
    int msec = 0;
    const qsizetype dot = dt.indexOf(u'.');
    if (dot >= 0) {
        rtl::FormatSettings fs;
        fs.DecimalSeparator = u'.';
        double fraction = 0;
        // The fraction is read with its dot, so ".123" gives 0.123 and 123 ms. A fraction that
        // does not read keeps 0 ms.
        if (rtl::TryStrToFloat(dt.mid(dot), fraction, fs) && fraction >= 0 && fraction < 1)
            msec = static_cast<int>(fraction * 1000);
        dt.truncate(dot);
    }
    // Positions count from 1. A part that is cut short or is not a number takes its `missing`
    // value, so an eight-digit date alone reads at 13:00:00.
    auto part = [&](int index, int count, int missing) {
        int v = 0;
        const QString text = rtl::Copy(dt, index, count);
        return text.size() == count && rtl::TryStrToInt(text, v) ? v : missing;
    };
    const int year = part(1, 4, 0);
    const int month = part(5, 2, 0);
    const int day = part(7, 2, 0);
    const int hour = part(9, 2, 13);
    const int minute = part(11, 2, 0);
    const int second = part(13, 2, 0);
    TDate date = 0;
    double time = 0;
    if (rtl::TryEncodeDate(year, month, day, date) && rtl::TryEncodeTime(hour, minute, second, msec, time))
        return date + time;
    TDate converted = 0;
    // When the fixed layout does not encode, for example with a seven-digit date whose day is
    // missing and therefore 0, the date reader gets the text without its zone and fraction.
    if (TDateHelper::ConvertDate(dt, converted, 0)) return converted;
    return 0;
}

void TOFXParser::CorrectAmountSign(TParsedTransaction* T)
{
    auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    // A zero amount has sign 0 and never matches a reward. With a reward of 5 and an amount of 20,
    // the amount becomes -20, a DEBIT with transaction type 1.
    if (T->Reward() != 0 && sign(T->Amount()) == sign(T->Reward())) {
        T->SetAmount(-T->Amount());
        if (T->Amount() > 0) {
            T->SetTransType(QStringLiteral("CREDIT"));
            T->SetTransactionType(2);
        } else {
            T->SetTransType(QStringLiteral("DEBIT"));
            T->SetTransactionType(1);
        }
        return;
    }
    if (!GTrustTransactionType) return;
    const QString& type = T->TransType();
    // With trusted types, a DEBIT of 12.5 becomes -12.5, and a PAYMENT of -3 becomes 3.
    if ((T->Amount() > 0 && (type == u"DEBIT" || type == u"CHECK")) ||
        (T->Amount() < 0 && (type == u"CREDIT" || type == u"PAYMENT")))
        T->SetAmount(-T->Amount());
}

void TOFXParser::SetTrustTransactionType(bool value)
{
    GTrustTransactionType = value;
}

bool TOFXParser::TrustTransactionType()
{
    return GTrustTransactionType;
}

void TOFXParser::FillAccountTypes(QStringList& items)
{
    // Replaces whatever `items` held.
    items = {QStringLiteral("CHECKING"), QStringLiteral("SAVINGS"), QStringLiteral("CREDITCARD"),
             QStringLiteral("CREDITLINE"), QStringLiteral("INVESTMENT")};
}

bool ReadOFXNumber(const QString& s, double& value)
{
    const QString t = rtl::Trim(s);
    QString ascii;
    ascii.reserve(t.size());
    int digits = 0;
    bool mark = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // A sign counts only as the first character after trimming.
        if ((c == u'+' || c == u'-') && i == 0) {
            ascii += c;
        } else if (c >= u'0' && c <= u'9') {
            ascii += c;
            ++digits;
        } else if ((c == u'.' || c == u',') && !mark) {
            mark = true;
            ascii += u'.';
        } else {
            return false;
        }
    }
    // Refuses texts without digits, such as "+" or ".".
    if (digits == 0) return false;
    bool ok = false;
    const double v = ascii.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v == 0 ? 0.0 : v;
    return true;
}

QString DecodeOFXText(const QString& s)
{
    // A text without "&" is returned unchanged.
    if (!s.contains(u'&')) return s;
    static const std::array<std::pair<QLatin1String, QChar>, 5> entities = {{
        {QLatin1String("amp"), u'&'},
        {QLatin1String("lt"), u'<'},
        {QLatin1String("gt"), u'>'},
        {QLatin1String("quot"), u'"'},
        {QLatin1String("apos"), u'\''},
    }};
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        // An entity is short: look for its ";" within a few characters.
        const qsizetype found = QStringView(s).mid(i + 1, 10).indexOf(u';');
        const qsizetype semi = found < 0 ? -1 : i + 1 + found;
        // Requires at least one character between "&" and ";". "&;" stays as written.
        if (semi > i + 1) {
            const QStringView name = QStringView(s).mid(i + 1, semi - i - 1);
            bool done = false;
            if (name.startsWith(u'#')) {
                bool ok = false;
                uint code = 0;
                if (name.size() > 2 && (name[1] == u'x' || name[1] == u'X'))
                    code = name.mid(2).toUInt(&ok, 16);
                else if (name.size() > 1 && name[1].isDigit())
                    code = name.mid(1).toUInt(&ok, 10);
                // Zero, values above 0x10FFFF and surrogate values are not decoded and stay as
                // written.
                if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                    if (code < 32 || code == 127)
                        out += u' ';
                    else
                        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                    done = true;
                }
            } else {
                for (const auto& [entity, ch] : entities) {
                    if (name.compare(entity, Qt::CaseInsensitive) == 0) {
                        out += ch;
                        done = true;
                        break;
                    }
                }
            }
            if (done) {
                // Scanning resumes after the ";", so the output of a decoded entity is never read
                // again: "&amp;lt;" gives "&lt;".
                i = semi + 1;
                continue;
            }
        }
        // An "&" that starts no valid entity is copied, and scanning goes on from the next
        // character.
        out += c;
        ++i;
    }
    return out;
}
