// The OFX writer's document: header and sign-on block, message sets, one
// statement per account with its balance, the writer's settings, date
// texts, and the editing of the sign-on block of an existing OFX text.
#include "formats/OFXParser.h"
#include "formats/OFXWriterInternal.h"

#include "model/AmountHelper.h"
#include "model/TextHelper.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <array>

using namespace ofxwriter;

namespace ofxwriter {

// One settings object shared by all writer code for the life of the process. CreateOFX overwrites
// several of its fields on each call; the setters below change the rest.
TSettings& Settings()
{
    static TSettings settings;
    return settings;
}

// Type code 2 is credit card and 4 is investment; every other code, 0 included, gets the bank
// names. Card statements still use BANKTRANLIST.
const TAggregateNames& AggregateNames(uint8_t typeCode)
{
    static const TAggregateNames bank = {"BANKMSGSRSV1", "STMTTRNRS", "STMTRS", "BANKACCTFROM", "BANKTRANLIST"};
    static const TAggregateNames card = {"CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS", "CCACCTFROM",
                                         "BANKTRANLIST"};
    static const TAggregateNames invest = {"INVSTMTMSGSRSV1", "INVSTMTTRNRS", "INVSTMTRS", "INVACCTFROM",
                                           "INVTRANLIST"};
    return typeCode == 2 ? card : typeCode == 4 ? invest : bank;
}

// Order of message sets in the document: bank 0, credit card 1, investment 2.
int MessageSetRank(uint8_t typeCode)
{
    return typeCode == 2 ? 1 : typeCode == 4 ? 2 : 0;
}

// A null account, or a raw type that maps to 0, falls back to the configured default account type.
uint8_t OFXTypeCode(const TParsedAccount* A)
{
    const uint8_t t = A ? TParsedAccount::GetAccountType(A->FinalAccountRawTypeOFX()) : 0;
    return t != 0 ? t : TParsedAccount::GetAccountType(Settings().DefaultAccountType);
}

QString FormatNumber(const QString& format, double v, const TOFXWriteContext& context)
{
    return rtl::FormatFloat(format, v, context.Numbers);
}

// The id is cleaned, trimmed and cut to 240 characters, then suffixed until it is new in this
// document: "ABC" three times gives "ABC", "ABC-2", "ABC-3". Every result is recorded in
// context.FITIDs.
QString UniqueFITID(const QString& id, TOFXWriteContext& context)
{
    const QString base = rtl::Trim(CleanOFXText(id)).left(240);
    QString candidate = base;
    for (int n = 2; context.FITIDs.contains(candidate); ++n) candidate = base + u'-' + QString::number(n);
    context.FITIDs.insert(candidate);
    return candidate;
}

}  // namespace ofxwriter

namespace {

QString Open(const char* name)
{
    return QStringLiteral("<%1>").arg(QLatin1String(name));
}

QString Close(const char* name)
{
    return QStringLiteral("</%1>").arg(QLatin1String(name));
}

// Text such as "0", "-5" or "12a" fails.
bool IsPositiveInteger(const QString& s)
{
    qint64 v = 0;
    return rtl::TryStrToInt64(rtl::Trim(s), v) && v > 0;
}

// The code page the chosen output encoding writes, as the CHARSET header
// names it.
QString CharsetOf(uint8_t encoding)
{
    if (encoding == TFileHelper::JapaneseIndex) return QStringLiteral("932");
    if (encoding == TFileHelper::HebrewIndex) return QStringLiteral("1255");
    if (encoding == TFileHelper::PolishIndex) return QStringLiteral("852");
    // Plain ASCII is read alike by every Western code page.
    if (encoding == TFileHelper::ASCIIIndex) return QStringLiteral("1252");
    // Any other encoding names the system ANSI code page.
    return QString::number(rtl::SystemAnsiCodePage());
}

// One account's statement data, or the defaults for transactions without
// account.
struct TStatementAccount {
    // Null for transactions without an account; all of them share the single statement keyed by
    // nullptr.
    const TParsedAccount* A = nullptr;
    uint8_t TypeCode = 1;
    // Zero means not set yet; CreateOFX fills both dates from the statement's rows.
    TDate MinDate = 0;
    TDate MaxDate = 0;
    double Balance = 0;
};

// The SGML header ends with an empty line, which separates it from the <OFX> body.
void AddOFXHeader(QStringList& lines, const QString& INTUBID, uint8_t encoding, TOFXApp app)
{
    lines << QStringLiteral("OFXHEADER:100") << QStringLiteral("DATA:OFXSGML") << QStringLiteral("VERSION:102")
          << QStringLiteral("SECURITY:NONE");
    if (encoding == TFileHelper::UTF8Index)
        lines << QStringLiteral("ENCODING:UTF-8") << QStringLiteral("CHARSET:CSUNICODE");
    else
        lines << QStringLiteral("ENCODING:USASCII") << QStringLiteral("CHARSET:") + CharsetOf(encoding);
    lines << QStringLiteral("COMPRESSION:NONE") << QStringLiteral("OLDFILEUID:NONE")
          << QStringLiteral("NEWFILEUID:NONE") << QString();
    lines << QStringLiteral("<OFX>") << QStringLiteral("<SIGNONMSGSRSV1>") << QStringLiteral("<SONRS>")
          << QStringLiteral("<STATUS>");
    TOFXParser::AddOFXTag(lines, QStringLiteral("<CODE>"), QStringLiteral("0"));
    TOFXParser::AddOFXTag(lines, QStringLiteral("<SEVERITY>"), QStringLiteral("INFO"));
    if (app != oaContabil) TOFXParser::AddOFXTag(lines, QStringLiteral("<MESSAGE>"), QStringLiteral("OK"));
    lines << QStringLiteral("</STATUS>");
    // DTSERVER is the time of writing, not a transaction date.
    TOFXParser::AddOFXTag(lines, QStringLiteral("<DTSERVER>"), TOFXParser::OFXDateToStr(app, rtl::Now()));
    TOFXParser::AddOFXTag(lines, QStringLiteral("<LANGUAGE>"),
                          app == oaContabil ? QStringLiteral("POR") : QStringLiteral("ENG"));
    // Skipped when INTUBID is empty, because AddOFXTag drops empty values; CreateOFX clears it for
    // plain OFX.
    TOFXParser::AddOFXTag(lines, QStringLiteral("<INTU.BID>"), INTUBID);
    lines << QStringLiteral("</SONRS>") << QStringLiteral("</SIGNONMSGSRSV1>");
}

// Opens the response, statement, account and transaction list aggregates; AddAccountFooter closes
// them in reverse order.
void AddAccountHeader(QStringList& lines, const TStatementAccount& S, const QString& bankid,
                      const QString& branchid, const TOFXWriteContext& context)
{
    const TSettings& cfg = Settings();
    const TAggregateNames& names = AggregateNames(S.TypeCode);
    const TParsedAccount* A = S.A;
    lines << Open(names.Response);
    TOFXParser::AddOFXTag(lines, QStringLiteral("<TRNUID>"), QStringLiteral("0"));
    lines << QStringLiteral("<STATUS>");
    TOFXParser::AddOFXTag(lines, QStringLiteral("<CODE>"), QStringLiteral("0"));
    TOFXParser::AddOFXTag(lines, QStringLiteral("<SEVERITY>"), QStringLiteral("INFO"));
    if (context.App != oaContabil) TOFXParser::AddOFXTag(lines, QStringLiteral("<MESSAGE>"), QStringLiteral("OK"));
    lines << QStringLiteral("</STATUS>") << Open(names.Statement);
    if (S.TypeCode == 4)
        TOFXParser::AddOFXTag(lines, QStringLiteral("<DTASOF>"), TOFXParser::OFXDateToStr(context.App, S.MaxDate));
    // The currency alone: CURDEF holds no element (an exchange rate would
    // have to be nested inside it, which readers reject).
    const QString currency = !A || A->Currency().isEmpty() || cfg.ForceCurrency ? cfg.DefaultCurrency : A->Currency();
    // Upper-cased; the default currency is used when it is forced, or when there is no account or
    // the account has no currency.
    TOFXParser::AddOFXTag(lines, QStringLiteral("<CURDEF>"), rtl::UpperCase(currency));
    lines << Open(names.Account);
    // Investment accounts write only a BROKERID; credit cards write neither bank nor branch.
    if (S.TypeCode == 4) {
        TOFXParser::AddOFXTag(lines, QStringLiteral("<BROKERID>"), QStringLiteral("1"));
    } else if (S.TypeCode != 2) {
        // The argument wins, then the account's own id, then a fixed routing number; only positive
        // integers are taken.
        QString bank = IsPositiveInteger(bankid)             ? rtl::Trim(bankid)
                       : A && IsPositiveInteger(A->BankID()) ? rtl::Trim(A->BankID())
                                                             : QStringLiteral("026005092");
        // QBO and QFX pad short ids with leading zeros ("123" becomes "000000123"); plain OFX
        // keeps them short. Ten or more characters are cut to 9.
        if (context.Kind != TOFXKind::OFX && bank.size() < 9) bank = bank.rightJustified(9, u'0');
        if (bank.size() >= 10) bank.truncate(9);
        TOFXParser::AddOFXTag(lines, QStringLiteral("<BANKID>"), bank);
        QString branch = IsPositiveInteger(branchid)             ? rtl::Trim(branchid)
                         : A && IsPositiveInteger(A->BranchID()) ? rtl::Trim(A->BranchID())
                                                                 : QString();
        // An empty branch is dropped by AddOFXTag.
        if (branch.size() >= 10) branch.truncate(9);
        TOFXParser::AddOFXTag(lines, QStringLiteral("<BRANCHID>"), branch);
    }
    // Precedence is target account ID, then account ID, then the default. Dashes are removed, and
    // an empty result becomes "1". Five characters or fewer are padded to six: "12-34" becomes
    // "001234".
    QString id = A ? rtl::Trim(A->TargetAccountID()) : QString();
    if (id.isEmpty()) id = rtl::Trim(A && !A->AccountID().isEmpty() ? A->AccountID() : cfg.DefaultAccountID);
    id = rtl::Trim(CleanOFXText(id.remove(u'-')));
    if (id.isEmpty()) id = QStringLiteral("1");
    if (id.size() <= 5) id = id.rightJustified(6, u'0');
    TOFXParser::AddOFXTag(lines, QStringLiteral("<ACCTID>"), id);
    // ACCTTYPE is written only for bank-style statements. Code 0 writes the default type text as
    // it is.
    if (S.TypeCode != 2 && S.TypeCode != 4) {
        const QString type = S.TypeCode == 0   ? cfg.DefaultAccountType
                             : S.TypeCode == 7 ? QStringLiteral("CREDITLINE")
                             : S.TypeCode == 8 ? QStringLiteral("SAVINGS")
                                               : QStringLiteral("CHECKING");
        TOFXParser::AddOFXTag(lines, QStringLiteral("<ACCTTYPE>"), type);
    }
    // An empty key writes no tag.
    if (A) TOFXParser::AddOFXTag(lines, QStringLiteral("<ACCTKEY>"), A->TargetAccountKey());
    lines << Close(names.Account) << Open(names.TransactionList);
    TOFXParser::AddOFXTag(lines, QStringLiteral("<DTSTART>"), TOFXParser::OFXDateToStr(context.App, S.MinDate));
    TOFXParser::AddOFXTag(lines, QStringLiteral("<DTEND>"), TOFXParser::OFXDateToStr(context.App, S.MaxDate));
}

// Closes the aggregates AddAccountHeader opened. Only non-investment statements get LEDGERBAL;
// SetEndDateAsToday dates it today at 13:00 (13/24 of a day).
void AddAccountFooter(QStringList& lines, const TStatementAccount& S, bool SetEndDateAsToday,
                      const TOFXWriteContext& context)
{
    const TAggregateNames& names = AggregateNames(S.TypeCode);
    lines << Close(names.TransactionList);
    if (S.TypeCode != 4) {
        lines << QStringLiteral("<LEDGERBAL>");
        TOFXParser::AddOFXTag(lines, QStringLiteral("<BALAMT>"), FormatNumber(context.AmountFormat, S.Balance, context));
        const TDate asOf = SetEndDateAsToday ? rtl::Today() + 13.0 / 24.0 : S.MaxDate;
        TOFXParser::AddOFXTag(lines, QStringLiteral("<DTASOF>"), TOFXParser::OFXDateToStr(context.App, asOf));
        lines << QStringLiteral("</LEDGERBAL>");
    }
    lines << Close(names.Statement) << Close(names.Response);
}

// Whether an investment statement writes T as a buy or sell (else as a
// cash transaction, so that no row with an amount is left out).
bool IsSecurityTrade(const TParsedTransaction* T)
{
    // A nonzero quantity makes a trade even when the action is neither BUY nor SELL.
    const QString action = TOFXParser::GetInvestmentAction(T->InvestmentAction());
    return action == u"BUY" || action == u"SELL" || T->Quantity() != 0;
}

}  // namespace

// ------------------------------------------------------------ building

bool TOFXParser::CreateOFXFile(const QString& aFileName, const QString& OFXTarget, uint8_t encoding,
                               const TTransactionRefs& Transactionlist, const QString& bankid,
                               const QString& branchid, const QString& intubid, const QString& DecimalSeparator,
                               int AmountDecimals, int SharesDecimals, bool RegenerateReferences,
                               bool SeparateSplits, bool AllowEmptyName, bool AllowNonNumericChecks,
                               bool DeterministicReferences, bool AccountBalanceOverwrite, double AccountBalance,
                               bool SetEndDateAsToday, QString& ErrorMessage)
{
    QStringList lines;
    QString message;
    // The document is built in memory first; if that fails, no file is written and the message is
    // prefixed with the file name.
    if (!CreateOFX(OFXTarget, encoding, Transactionlist, lines, bankid, branchid, intubid, DecimalSeparator,
                   AmountDecimals, SharesDecimals, RegenerateReferences, SeparateSplits, AllowEmptyName,
                   AllowNonNumericChecks, DeterministicReferences, AccountBalanceOverwrite, AccountBalance,
                   SetEndDateAsToday, message)) {
        ErrorMessage = aFileName + QStringLiteral(": ") + message;
        return false;
    }
    return TFileHelper::WriteToFile(aFileName, lines, encoding, ErrorMessage);
}

bool TOFXParser::CreateOFX(const QString& OFXTarget, uint8_t encoding, const TTransactionRefs& Transactionlist,
                           QStringList& lines, const QString& bankid, const QString& branchid,
                           const QString& intubid, const QString& DecimalSeparator, int AmountDecimals,
                           int SharesDecimals, bool RegenerateReferences, bool SeparateSplits, bool AllowEmptyName,
                           bool AllowNonNumericChecks, bool DeterministicReferences, bool AccountBalanceOverwrite,
                           double AccountBalance, bool SetEndDateAsToday, QString& ErrorMessage)
{
    (void)AllowEmptyName;
    // The context holds the per-document state (kind, app, FITIDs, formats) that the record
    // writers share.
    TOFXWriteContext context;
    context.Kind = GetOFXKind(OFXTarget);
    context.App = OFXApp(OFXTarget);
    context.Encoding = encoding;
    TSettings& cfg = Settings();
    // Memo limits: OFX 255, QFX 63 (NetSuite 1000), QBO 155. These are written to the shared
    // settings and stay after the call.
    cfg.MemoLimit = 255;
    QString INTUBID = intubid;
    bool statementPerTransaction = false;
    if (context.Kind == TOFXKind::OFX) {
        // Plain OFX writes no INTU.BID, and Ariett gets one statement per transaction.
        INTUBID.clear();
        statementPerTransaction = context.App == oaAriett;
    } else if (context.Kind == TOFXKind::QFX) {
        cfg.MemoLimit = context.App == oaNetSuite ? 1000 : 63;
    } else {
        cfg.MemoLimit = 155;
    }
    // Only Domino closes every tag; the value replaces any earlier SetCloseAllTags.
    cfg.CloseAllTags = context.App == oaDomino;
    cfg.NonNumericChecks = AllowNonNumericChecks;
    cfg.GenerateUniqueReference = RegenerateReferences;
    cfg.DeterministicReference = DeterministicReferences;
    cfg.SeparateSplits = SeparateSplits;

    context.Numbers = rtl::FormatSettings();
    // Only the first character of the separator argument is used; empty means the system's
    // separator.
    context.Numbers.DecimalSeparator =
        DecimalSeparator.isEmpty() ? rtl::Settings().DecimalSeparator : DecimalSeparator.at(0);
    // Decimals are clamped to 0..13: 20 becomes 13 and -1 becomes 0.
    context.AmountFormat = TAmountHelper::PrepareAmountFormat(uint8_t(std::clamp(AmountDecimals, 0, 13)), false);
    context.SharesFormat = TAmountHelper::PrepareAmountFormat(uint8_t(std::clamp(SharesDecimals, 0, 13)), false);

    // What is written: every transaction with an amount, each with a date.
    TTransactionRefs rows;
    rows.reserve(Transactionlist.size());
    for (TParsedTransaction* T : Transactionlist) {
        if (!T) continue;
        // Rows without amount are left out, but for moves of shares.
        if (T->Amount() == 0 && (T->Quantity() == 0 || OFXTypeCode(T->Account()) != 4)) continue;
        // One undated row aborts the whole build and leaves `lines` unchanged.
        if (T->Date() == 0) {
            ErrorMessage = QStringLiteral("Row %1 has no date; nothing was written.").arg(T->Row());
            return false;
        }
        rows.push_back(T);
    }
    if (rows.empty()) {
        ErrorMessage = QStringLiteral("Nothing to write: no transaction with an amount.");
        return false;
    }

    // A sorted copy: by message set, then each account's transactions
    // together (in the order of their first one), by date and row.
    SortTransactions(rows, ParsedTransactionByFinalAccountID());
    // Positions are taken after SortTransactions, so an account's place is where its first sorted
    // row lies. The nullptr account gets an entry like any other.
    QHash<const TParsedAccount*, int> firstPosition;
    QHash<const TParsedAccount*, TStatementAccount> statements;
    for (int i = 0; i < int(rows.size()); ++i) {
        const TParsedAccount* A = rows[i]->Account();
        if (!firstPosition.contains(A)) {
            firstPosition.insert(A, i);
            TStatementAccount S;
            S.A = A;
            S.TypeCode = OFXTypeCode(A);
            S.Balance = A ? A->Balance() : 0.0;
            statements.insert(A, S);
        }
        TStatementAccount& S = statements[A];
        const TDate d = rows[i]->Date();
        // Dates are nonzero here, since undated rows were rejected above, so zero can safely mean
        // unset.
        if (S.MinDate == 0 || S.MinDate > d) S.MinDate = d;
        if (S.MaxDate == 0 || S.MaxDate < d) S.MaxDate = d;
    }
    // A stable sort keeps the earlier order among equal keys. Keys are message set rank, then the
    // account's first position, then trades before cash rows in investment statements.
    std::stable_sort(rows.begin(), rows.end(), [&](const TParsedTransaction* x, const TParsedTransaction* y) {
        const TStatementAccount& a = statements[x->Account()];
        const TStatementAccount& b = statements[y->Account()];
        const int ra = MessageSetRank(a.TypeCode), rb = MessageSetRank(b.TypeCode);
        if (ra != rb) return ra < rb;
        const int pa = firstPosition[x->Account()], pb = firstPosition[y->Account()];
        if (pa != pb) return pa < pb;
        // In an investment statement the cash transactions follow the
        // trades, as the OFX document type orders them.
        return a.TypeCode == 4 && IsSecurityTrade(x) && !IsSecurityTrade(y);
    });
    // An overriding balance applies only when the document has exactly one statement.
    if (AccountBalanceOverwrite && statements.size() == 1) statements.begin()->Balance = AccountBalance;

    QStringList out;
    AddOFXHeader(out, INTUBID, encoding, context.App);
    // Every account is already in `statements`, so operator[] below inserts nothing and `current`
    // stays valid.
    const TStatementAccount* current = nullptr;
    const TAggregateNames* messageSet = nullptr;
    std::vector<TSecurity> securities;
    QSet<QString> securityKeys;
    for (const TParsedTransaction* T : rows) {
        const TStatementAccount& S = statements[T->Account()];
        // A new statement starts when the account changes, or on every row for Ariett. The
        // previous statement's footer comes first.
        if (&S != current || statementPerTransaction) {
            if (current) AddAccountFooter(out, *current, SetEndDateAsToday, context);
            const TAggregateNames& names = AggregateNames(S.TypeCode);
            // Compares the addresses of the three static name tables, so the message set changes
            // only when the account kind changes.
            if (messageSet != &names) {
                if (messageSet) out << Close(messageSet->MessageSet);
                out << Open(names.MessageSet);
                messageSet = &names;
            }
            current = &S;
            AddAccountHeader(out, S, bankid, branchid, context);
        }
        if (S.TypeCode != 4) {
            AddTransaction(out, T, context);
        } else if (IsSecurityTrade(T)) {
            AddInvestmentTransaction(out, T, context);
            // Every security traded is listed once, with its name.
            const TSecurity sec = TradeSecurity(T);
            // Upper-cased type and id make the key, so the same security in different case is
            // listed once.
            const QString key = rtl::AnsiUpperCase(sec.TypeID + u':' + sec.ID);
            if (!securityKeys.contains(key)) {
                securityKeys.insert(key);
                securities.push_back(sec);
            }
        } else {
            AddInvestmentBankTransaction(out, T, context);
        }
    }
    if (current) AddAccountFooter(out, *current, SetEndDateAsToday, context);
    if (messageSet) out << Close(messageSet->MessageSet);
    if (!securities.empty()) OFXSecurities(out, securities);
    out << QStringLiteral("</OFX>");
    // Appended, so any content already in `lines` stays ahead of the document.
    lines += out;
    return true;
}

// ------------------------------------------------- kinds, dates, lines

TOFXKind TOFXParser::GetOFXKind(const QString& aOFXTarget)
{
    // A plain substring test with QBO checked first: "Quicken QFX" gives QFX, and any other text
    // gives OFX.
    const QString t = rtl::AnsiUpperCase(aOFXTarget);
    if (t.contains(QLatin1String("QBO"))) return TOFXKind::QBO;
    if (t.contains(QLatin1String("QFX"))) return TOFXKind::QFX;
    return TOFXKind::OFX;
}

TOFXApp TOFXParser::OFXApp(const QString& aOFXTarget)
{
    // Checked in this order, and the first contained name wins. oaMSMoney99 and oaContabil are
    // never returned here.
    static const std::array<std::pair<QLatin1String, TOFXApp>, 12> apps = {{
        {QLatin1String("QUICKBOOKS"), oaQuickbooks},
        {QLatin1String("QUICKEN"), oaQuicken},
        {QLatin1String("XERO"), oaXero},
        {QLatin1String("QUADRA"), oaQuadra},
        {QLatin1String("PEACHTREE"), oaPeachTree},
        {QLatin1String("PASTEL"), oaPastel},
        {QLatin1String("SIMPLYACCOUNTING"), oaSimplyAccounting},
        {QLatin1String("NETSUITE"), oaNetSuite},
        {QLatin1String("YNAB"), oaYNAB},
        {QLatin1String("SAGE"), oaSage},
        {QLatin1String("ARIETT"), oaAriett},
        {QLatin1String("DOMINO"), oaDomino},
    }};
    // Spaces are removed first, so "Simply Accounting" matches SIMPLYACCOUNTING.
    const QString t = rtl::AnsiUpperCase(QString(aOFXTarget).remove(u' '));
    for (const auto& [name, app] : apps)
        if (t.contains(name)) return app;
    return oaAny;
}

QString TOFXParser::OFXDateToStr(TOFXApp app, TDate d)
{
    switch (app) {
    case oaPeachTree:
    case oaQuadra:
    case oaPastel:
        return rtl::FormatDateTime(QStringLiteral("yyyymmdd"), d);
    case oaMSMoney99:
    case oaContabil:
        return rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), d);
    case oaSimplyAccounting:
    case oaSage:
        return rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnss\".000\""), d);
    default:
        break;
    }
    // With the local zone's whole hours (minutes of the offset dropped).
    int hours = QDateTime::currentDateTime().offsetFromUtc() / 3600;
    if (hours > 12) hours = 12;
    // A zero date is written as the current time.
    return rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnss\".000\""), d == 0 ? rtl::Now() : d) + u'[' +
           QString::number(hours) + u']';
}

QString TOFXParser::OFXTag(const QString& aOFXTag, const QString& value, bool CloseThisTag)
{
    // An empty value after cleaning and trimming returns an empty string, so AddOFXTag writes no
    // line.
    const QString v = rtl::Trim(CleanOFXText(value));
    if (v.isEmpty()) return {};
    QString line = aOFXTag + v;
    // The closing tag comes from the opening one: "<NAME>" gets "</NAME>".
    if (CloseThisTag || Settings().CloseAllTags) line += QStringLiteral("</") + aOFXTag.mid(1);
    return line;
}

void TOFXParser::AddOFXTag(QStringList& OFXLines, const QString& aOFXTag, const QString& value, bool CloseThisTag)
{
    const QString line = OFXTag(aOFXTag, value, CloseThisTag);
    if (!line.isEmpty()) OFXLines << line;
}

QString TOFXParser::OFXAccountType(const QString& RawAccountType)
{
    // Maps the raw type through the same codes the writer uses; codes 0, 1 and any other unlisted
    // code become CHECKING.
    switch (TParsedAccount::GetAccountType(RawAccountType)) {
    case 2: return QStringLiteral("CREDITCARD");
    case 4: return QStringLiteral("INVESTMENT");
    case 7: return QStringLiteral("CREDITLINE");
    case 8: return QStringLiteral("SAVINGS");
    default: return QStringLiteral("CHECKING");
    }
}

// Control characters become spaces, angle brackets are removed, and "&" becomes a space.
QString CleanOFXText(const QString& s)
{
    QString out = ControlCharsToSpaces(s);
    out.remove(u'<');
    out.remove(u'>');
    out.replace(u'&', u' ');
    return out;
}

// ---------------------------------------------- editing an OFX text

bool TOFXParser::InjectIntuitID(QStringList& list, const QString& INTU_BID, bool ForceCurrency,
                                const QString& Currency)
{
    // Scanning starts at the first line containing "<OFX", so header lines are never touched. It
    // stops at "</SONRS>", or once both tags are found.
    const QString bid = rtl::Trim(CleanOFXText(INTU_BID));
    const QString currency = rtl::Trim(CleanOFXText(Currency));
    bool body = false;
    int bodyLine = -1;
    int sonrsLine = -1, sonrsPos = -1, bidLine = -1, bidPos = -1;
    for (int i = 0; i < list.size(); ++i) {
        const QString upper = rtl::UpperCase(list[i]);
        if (!body) {
            if (!upper.contains(QLatin1String("<OFX"))) continue;
            body = true;
            bodyLine = i;
        }
        if (sonrsLine < 0 && (sonrsPos = upper.indexOf(QLatin1String("<SONRS>"))) >= 0) sonrsLine = i;
        if (bidLine < 0 && (bidPos = upper.indexOf(QLatin1String("<INTU.BID>"))) >= 0) bidLine = i;
        if (upper.contains(QLatin1String("</SONRS>"))) break;
        if (sonrsLine > 0 && bidLine >= 0) break;
    }
    // Without an INTU.BID, one is inserted right after the 7-character "<SONRS>" tag on that line.
    if (bidLine < 0 && sonrsLine >= 0) {
        QString& line = list[sonrsLine];
        const qsizetype at = sonrsPos + 7;
        line = line.left(at) + QStringLiteral("<INTU.BID>") + bid + line.mid(at);
    } else if (bidLine >= 0) {
        QString& line = list[bidLine];
        // An existing value is replaced up to the next '<' or the end of the line, so
        // "<INTU.BID>1</INTU.BID>" keeps its closing tag.
        const qsizetype at = bidPos + 10;
        const qsizetype rest = line.indexOf(u'<', at);
        line = line.left(at) + bid + (rest >= 0 ? line.mid(rest) : QString());
    }
    if (ForceCurrency && body) {
        // Every CURDEF from the sign-on line onward is rewritten, or from the first line when
        // there is no SONRS.
        for (int i = std::max(sonrsLine, 0); i < list.size(); ++i) {
            QString& line = list[i];
            const qsizetype pos = rtl::UpperCase(line).indexOf(QLatin1String("<CURDEF>"));
            if (pos < 0) continue;
            const qsizetype at = pos + 8;
            const qsizetype rest = line.indexOf(u'<', at);
            line = line.left(at) + currency + (rest >= 0 ? line.mid(rest) : QString());
        }
    }
    (void)bodyLine;
    // Reports whether a sign-on block was found, even when only an existing INTU.BID was
    // rewritten.
    return sonrsLine >= 0;
}

// -------------------------------------------------------- settings

void TOFXParser::SetMemoLimit(int limit) { Settings().MemoLimit = limit; }
void TOFXParser::SetAddDescriptionToPayee(bool value) { Settings().AddDescriptionToPayee = value; }
// CreateOFX overwrites this and the next three flags on every call.
void TOFXParser::SetNonNumericChecks(bool value) { Settings().NonNumericChecks = value; }
void TOFXParser::SetCloseAllTags(bool value) { Settings().CloseAllTags = value; }
void TOFXParser::SetGenerateUniqueReference(bool value) { Settings().GenerateUniqueReference = value; }
void TOFXParser::SetDeterministicReference(bool value) { Settings().DeterministicReference = value; }
void TOFXParser::MakeSplitTransactionsSeparate(bool value) { Settings().SeparateSplits = value; }

void TOFXParser::SetForceCurrency(bool Force, const QString& Currency)
{
    // Forcing also sets the default currency, which AddAccountHeader writes in place of every
    // account's own.
    Settings().ForceCurrency = Force;
    Settings().DefaultCurrency = Currency;
}

void TOFXParser::SetDefaultCurrency(const QString& s) { Settings().DefaultCurrency = s; }
QString TOFXParser::GetDefaultCurrency() { return Settings().DefaultCurrency; }

void TOFXParser::SetDefaultAccountID(const QString& s)
{
    const QString t = rtl::Trim(s);
    // An empty or blank id falls back to "10000001".
    Settings().DefaultAccountID = t.isEmpty() ? QStringLiteral("10000001") : t;
}

QString TOFXParser::GetDefaultAccountID() { return Settings().DefaultAccountID; }
void TOFXParser::SetDefaultAccountType(const QString& s) { Settings().DefaultAccountType = s; }
QString TOFXParser::GetDefaultAccountType() { return Settings().DefaultAccountType; }
void TOFXParser::SetDefaultBankingINTUBID(const QString& s) { Settings().DefaultBankingINTUBID = s; }
QString TOFXParser::GetDefaultBankingINTUBID() { return Settings().DefaultBankingINTUBID; }
void TOFXParser::SetDefaultCreditCardINTUBID(const QString& s) { Settings().DefaultCreditCardINTUBID = s; }
QString TOFXParser::GetDefaultCreditCardINTUBID() { return Settings().DefaultCreditCardINTUBID; }
void TOFXParser::SetDefaultInvestmentINTUBID(const QString& s) { Settings().DefaultInvestmentINTUBID = s; }
QString TOFXParser::GetDefaultInvestmentINTUBID() { return Settings().DefaultInvestmentINTUBID; }

void TOFXParser::ResetWriterSettingsForTests()
{
    // Resets every setting, including those CreateOFX would otherwise leave from an earlier call.
    Settings() = TSettings();
}
