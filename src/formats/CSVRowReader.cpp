// The row reader and the mapping of one row onto a transaction.
#include "formats/CSVRowReader.h"

#include "formats/CSVFields.h"
#include "formats/CSVRowsLeftOut.h"
#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/TextHelper.h"
#include "model/rtl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace csvparser_internal;

namespace {

// Debit and credit words of a marker column, and both together for a
// check-number column that holds markers instead of numbers.
const QString DebitMarkerWords = QStringLiteral(
    "\"DEBIT\",\"DIRECT DEBIT\",\"DR\",\"DB\",\"D\",\"0\",\"AF\",\"DŽBITO\",\"D_BITO\",\"DBITO\","
    "\"DÉBITO\",\"CHK\",\"CHECK\",\"POS\",\"CHARGE\",\"SOLL\",\"S\"");
const QString CreditMarkerWords = QStringLiteral(
    "\"CREDIT\",\"CR\",\"KREDIT\",\"C\",\"1\",\"BIJ\",\"CRŽDITO\",\"CR_DITO\",\"CRDITO\","
    "\"CRÉDITO\",\"DEP\",\"PAYMENT\",\"HABEN\",\"H\"");

const QStringList& DebitMarkers()
{
    static const QStringList words = TMatchHelper::PrepareKeywords(DebitMarkerWords);
    return words;
}

const QStringList& CreditMarkers()
{
    static const QStringList words = TMatchHelper::PrepareKeywords(CreditMarkerWords);
    return words;
}

const QStringList& CheckMarkers()
{
    static const QStringList words =
        TMatchHelper::PrepareKeywords(DebitMarkerWords + u',' + CreditMarkerWords);
    return words;
}

// Texts that make an adjustment or billable mark true.
const QString TruthText = QStringLiteral(",yes,true,1,ja,так,да,");

constexpr int NotMapped = TCSVRowColumns::NotMapped;

int Resolve(const QString& Name, const QStringList& Header)
{
    if (Name.isEmpty()) return NotMapped;
    return rtl::IndexOfText(Header, Name);  // -1 (Missing) when absent
}

bool IsMapped(int Column)
{
    return Column != NotMapped;
}

// The two forms a data row comes in, read alike by the mapping: Text gives
// the trimmed field at a resolved column, View the same without making a
// text; both are empty for a missing column or a row too short to hold it.

// A row given as a list of texts.
struct TListRow {
    const QStringList& Fields;
    QString Text(int Column) const
    {
        if (Column < 0 || Column >= Fields.size()) return QString();
        return rtl::Trim(Fields.at(Column));
    }
    QStringView View(int Column) const
    {
        if (Column < 0 || Column >= Fields.size()) return {};
        return TrimmedView(Fields.at(Column));
    }
};

// A row given as the ranges of a split line: a text is made only for a
// field that is read, through the columns' memo of recent texts.
struct TLineRow {
    const TCSVLineFields& Fields;
    const TCSVRowColumns& Columns;
    QString Text(int Column) const { return Columns.CellText(Column, View(Column)); }
    QStringView View(int Column) const { return TrimmedView(Fields.Field(Column)); }
};

bool IsTrue(const QString& Value)
{
    return TruthText.contains(u',' + Value + u',');
}

bool ReadAmount(const QString& Value, double& d)
{
    if (Value.isEmpty()) return false;  // an empty text never reads
    return TAmountHelper::TryConvertAmount(Value, d, false);
}

// 1 for a debit-marked value, 2 for a credit-marked one, 0 otherwise.
int MarkerType(const QString& Value)
{
    const QString u = rtl::AnsiUpperCase(Value);
    if (TMatchHelper::MatchPrepared(u, DebitMarkers(), true, true) ||
        rtl::StrToIntDef(u, 0) >= 400)
        return 1;
    if (TMatchHelper::MatchPrepared(u, CreditMarkers(), true, true) || u == u"+") return 2;
    return 0;
}

// The check-number column: "0" is ignored; quotes go; a marker word that is
// not a number becomes empty; then the number is taken out of the text.
// The keyword test drops a trailing number, so "CHECK #1234" would count as
// the bare marker word: only a text without any digit is blanked, so the
// check number is never lost.
void ApplyCheckNumber(const QString& Value, TParsedTransaction& T)
{
    if (Value == u"0") return;
    QString v = Value;
    v.remove(u'\'');
    v.remove(u'"');
    const bool hasDigit = std::any_of(v.cbegin(), v.cend(), [](QChar c) { return c.isDigit(); });
    if (!hasDigit && !(rtl::StrToIntDef(v, 0) > 0) &&
        TMatchHelper::MatchPrepared(v, CheckMarkers(), true, true))
        v.clear();
    const QString extracted = ExtractCheckNumber(v);
    T.SetRawCheckNum(extracted.isEmpty() ? v : extracted);
}

// Puts a signed amount into AmountIn (0 or more) or AmountOut (negated).
void SetSignedAmount(double a, TParsedTransaction& T)
{
    if (a == 0) a = 0.0;  // never a negative zero
    if (a >= 0)
        T.SetAmountIn(a);
    else
        T.SetAmountOut(-a);
}

// Reads the amount cell of `Column` as ReadAmount does. A text that does
// not read counts as 0, as an empty cell does, and leaves a note on T that
// names the column and the text; so does a value below -MaxAmount, which
// is kept (the reader sets no lower limit), and a text whose reading left
// out more than decoration ("x3", "--3.00"), which keeps the value read.
// A dash for zero ("-", "$ -") is an empty cell: no amount and no note.
template <class TRow>
bool ReadAmountCell(const TCSVRowColumns& C, const TRow& Row, int Column, double& d, TParsedTransaction& T)
{
    const QString value = Row.Text(Column);
    if (value.isEmpty()) return false;
    TAmountReading how;
    if (TAmountHelper::MayBeAmount(value) && TAmountHelper::TryConvertAmount(value, d, false, &how)) {
        if (how.LeftOut) {
            static const rtl::FormatSettings dot;  // "." as the decimal point, whatever the system's
            T.AddReadNote(TIssue{0, TIssueCheck::AmountLeftOut,
                                 {C.Captions.value(Column), value, rtl::FormatFloat(QStringLiteral("0.00"), d, dot)}});
        }
        if (d < -TAmountHelper::MaxAmount)
            T.AddReadNote(TIssue{0, TIssueCheck::AmountBelowLimit, {C.Captions.value(Column), value}});
        return true;
    }
    if (TAmountHelper::IsDashForZero(value)) return false;
    T.AddReadNote(TIssue{0, how.PastLimit ? TIssueCheck::AmountTooLarge : TIssueCheck::AmountNotRead,
                         {C.Captions.value(Column), value}});
    return false;
}

template <class TRow>
void ApplyAmounts(const TCSVRowColumns& C, const TRow& Row, TParsedTransaction& T)
{
    double d = 0;
    switch (C.AmountMode) {
    case TCSVRowColumns::TAmountMode::None:
        break;
    case TCSVRowColumns::TAmountMode::Separate: {
        // A line holds one side: with both, the debit (set last) is kept.
        double in = 0;
        if (ReadAmountCell(C, Row, C.AmountIn, in, T)) T.SetAmountIn(in);
        if (ReadAmountCell(C, Row, C.AmountOut, d, T)) {
            T.SetAmountOut(d);
            if (d != 0 && in != 0)
                T.AddReadNote(TIssue{0, TIssueCheck::AmountOnBothSides,
                                     {C.Captions.value(C.AmountOut), Row.Text(C.AmountOut),
                                      C.Captions.value(C.AmountIn), Row.Text(C.AmountIn)}});
        }
        break;
    }
    case TCSVRowColumns::TAmountMode::Single:
        if (ReadAmountCell(C, Row, C.Amount, d, T)) {
            if (T.TransactionType() == 1)
                d = -std::fabs(d);
            else if (T.TransactionType() == 2)
                d = std::fabs(d);
            SetSignedAmount(d, T);
        }
        break;
    case TCSVRowColumns::TAmountMode::SameColumn:
        if (ReadAmountCell(C, Row, C.Amount, d, T)) {
            if (T.TransactionType() == 1) d = -std::fabs(d);
            SetSignedAmount(d, T);
        }
        break;
    }
}

template <class TRow>
void ApplyAccount(const TCSVRowColumns& C, const TRow& Row, TParsedTransaction& T)
{
    // The parts are compared with what the account holds and become texts
    // only when they are written.
    const QStringView bankID = Row.View(C.BankID);
    const QStringView name = Row.View(C.Account);
    const QStringView accountID = Row.View(C.AccountID);
    QStringView currency = Row.View(C.Currency);
    int asInteger = 0;
    if (currency.size() != 3 || rtl::TryStrToInt(currency.toString(), asInteger)) currency = {};
    const QStringView typeText = Row.View(C.AccountType);

    if (bankID.isEmpty() && name.isEmpty() && accountID.isEmpty() && currency.isEmpty() &&
        typeText.isEmpty()) {
        T.AssignAccount(TParsedAccount::GetAccountLabel(QString(), QString(), QString()));
        return;
    }
    uint8_t type = 0;
    QString finalName, finalId;
    TParsedAccount* A = C.AssignRowAccount(name, accountID, typeText, T, type, finalName, finalId);
    // Every row writes its values into the account, empty ones too; a name
    // of numbers and names is split into the two (PopulateAccountIDName).
    // A write of the value the account already holds changes nothing and is
    // left out (the account's label is then not made again).
    if (A->AccountName() != finalName) A->SetAccountName(finalName);
    if (A->AccountRawType() != typeText) A->SetAccountRawType(typeText.toString());
    A->SetAccountType(type);
    if (A->BankID() != bankID) A->SetBankID(bankID.toString());
    if (A->AccountID() != finalId) A->SetAccountID(finalId);
    if (A->Currency() != currency) A->SetCurrency(currency.toString());
}

template <class TRow>
void ApplySplits(const TCSVRowColumns& C, const TRow& Row, TParsedTransaction& T)
{
    for (const TCSVRowColumns::TSplitColumns& group : C.Splits) {
        auto S = std::make_unique<TParsedTransaction>();
        S->SetTransDate(T.TransDate());
        S->SetRawName(T.RawName());
        S->SetRawCategory(group.DefaultCategory);
        double d = 0;
        if (ReadAmount(Row.Text(group.Amount), d)) S->SetAmount(d);
        if (IsMapped(group.Category)) S->SetRawCategory(Row.Text(group.Category));
        if (IsMapped(group.Memo)) {
            const QString memo = Row.Text(group.Memo);
            if (!memo.isEmpty()) S->SetRawMemo(memo);
        }
        if (S->Amount() != 0) T.AddSplitTransaction(S.release());
    }
    if (C.SplitCount <= 0) return;
    // A single split with an amount is no split: fold it into the row.
    if (T.Splits().Count() == 1) {
        const TParsedTransaction* S = T.Splits().Items(0);
        if (T.RawCategory().isEmpty() && T.Amount() == S->Amount() &&
            S->RawCategory() != u"Gross")
            T.SetRawCategory(S->RawCategory());
        T.Splits().Clear();
        T.SetSplitParent(false);
    }
}

void InvestmentCleanup(TParsedTransaction& T)
{
    if (T.Price() == 0 && T.Quantity() == 0) return;
    if (T.SecurityName().isEmpty() && !T.RawMemo().isEmpty()) {
        QString s = rtl::AnsiUpperCase(T.RawMemo());
        s = rtl::StringReplace(s, QStringLiteral(" WASH SALE "), QStringLiteral("@"), rtl::rfNone);
        s = rtl::StringReplace(s, QStringLiteral(" SPONS ADR "), QStringLiteral("@"), rtl::rfNone);
        s = rtl::StringReplace(s, QStringLiteral(" CL A "), QStringLiteral("@"), rtl::rfNone);
        const qsizetype at = s.indexOf(u'@');
        if (at >= 0) T.SetSecurityName(rtl::AnsiUpperCase(rtl::Trim(s.left(at))));
    }
    if (T.InvestmentAction().isEmpty() &&
        QStringLiteral("BUY,SELL,PURCHASE,SALE,")
            .contains(rtl::AnsiUpperCase(T.TransType()) + u','))
        T.SetInvestmentAction(T.TransType());
    const QString action = rtl::AnsiUpperCase(T.InvestmentAction());
    if (action == u"SALE" || action == u"SOLD")
        T.SetInvestmentAction(QStringLiteral("SELL"));
    else if (action == u"PURCHASE" || action == u"BOUGHT")
        T.SetInvestmentAction(QStringLiteral("BUY"));
    if (!T.SecurityName().isEmpty() && T.InvestmentAction().isEmpty()) {
        if (T.Amount() < 0)
            T.SetInvestmentAction(QStringLiteral("BUY"));
        else if (T.Amount() > 0)
            T.SetInvestmentAction(QStringLiteral("SELL"));
    }
    T.SetQuantity(std::fabs(T.Quantity()));
    T.SetPrice(std::fabs(T.Price()));
}

}  // namespace

// ------------------------------------------------------------ lookups

QString GetRowValue(const QString& Name, const QStringList& Header, const QStringList& Row)
{
    QString value;
    TryGetRowValue(Name, Header, Row, value);
    return value;
}

bool TryGetRowValue(const QString& Name, const QStringList& Header, const QStringList& Row,
                    QString& Value)
{
    Value.clear();
    if (Name.isEmpty()) return false;
    const int i = rtl::IndexOfText(Header, Name);
    if (i < 0) return false;
    Value = TListRow{Row}.Text(i);
    return true;
}

TCSVRowColumns::TCSVRowColumns(const QStringList& Header, const TCSVConfig& Config)
{
    DateFormat = Config.CDateFormat;
    Captions = Header;
    for (const TCSVFieldInfo& f : CSVFields())
        if (f.RowColumn)
            this->*f.RowColumn = Resolve(Config.*f.Member, Header);
    if (!IsMapped(Date)) Today = rtl::Today();

    if (!Config.AmountField.isEmpty()) {
        AmountMode = TAmountMode::Single;
        Amount = Resolve(Config.AmountField, Header);
    } else if (!Config.AmountInField.isEmpty() || !Config.AmountOutField.isEmpty()) {
        if (Config.AmountInField != Config.AmountOutField) {
            AmountMode = TAmountMode::Separate;
            AmountIn = Resolve(Config.AmountInField, Header);
            AmountOut = Resolve(Config.AmountOutField, Header);
        } else {
            AmountMode = TAmountMode::SameColumn;
            Amount = Resolve(Config.AmountInField, Header);
        }
    }

    // A memo column "Details1" pulls "Details2", "Details3" ... as long as
    // they exist; the generated names "Field1" ... never do.
    if (!Config.MemoField.isEmpty() && Config.MemoField.endsWith(u'1') &&
        !Config.MemoField.startsWith(QStringLiteral("Field"))) {
        const QString base = Config.MemoField.left(Config.MemoField.size() - 1);
        for (int n = 2;; ++n) {
            const int i = rtl::IndexOfText(Header, base + QString::number(n));
            if (i < 0) break;
            MemoContinuation.push_back(i);
        }
    }

    SplitCount = Config.SplitCount;
    for (int i = 0; i < Config.SplitCount && i < Config.SplitFields.size(); ++i) {
        const TSplitField& f = Config.SplitFields.at(i);
        if (f.AmountField.isEmpty()) continue;
        TSplitColumns group;
        group.Amount = Resolve(f.AmountField, Header);
        group.Category = Resolve(f.CategoryField, Header);
        group.Memo = Resolve(f.MemoField, Header);
        group.DefaultCategory = rtl::Trim(f.AmountField);
        Splits.push_back(group);
    }

    // The last column read, so that the reader can tell a field past every column.
    ForEachColumnRead([this](int column) { LastColumn = std::max(LastColumn, column); });
}

QString TCSVRowColumns::CellText(int Column, QStringView Value) const
{
    if (Value.isEmpty() || Column < 0) return QString();
    if (size_t(Column) >= FColumnTexts.size()) FColumnTexts.resize(size_t(Column) + 1);
    return FColumnTexts[size_t(Column)].Text(Value);
}

bool TCSVRowColumns::CellDate(const QString& Value, TDate& Date) const
{
    auto it = FDates.constFind(Value);
    if (it != FDates.constEnd()) {
        if (it->Confirmed >= 0)
            TDateHelper::SetConfirmedDateFormat(TDateHelper::DateFormatNames[size_t(it->Confirmed)]);
        Date = it->Date;
        return it->Read;
    }
    TDateMemo memo;
    memo.Read = TDateHelper::ConvertDate(Value, memo.Date, DateFormat, 0, &memo.Confirmed);
    // Past the bound a column of distinct dates is read cell by cell.
    if (FDates.size() < MaxDateMemos) FDates.insert(Value, memo);
    Date = memo.Date;
    return memo.Read;
}

void TCSVRowColumns::SplitNameAtSlash(const QString& AName, QString& NameType,
                                      QString& Payee) const
{
    if (AName != FSplitName) {
        const qsizetype slash = AName.indexOf(u'/');
        FSplitName = AName;
        FSplitNameType = FNameTypes.Text(TrimmedView(QStringView(AName).left(slash)));
        FSplitPayee = FPayees.Text(TrimmedView(QStringView(AName).mid(slash + 1)));
    }
    NameType = FSplitNameType;
    Payee = FSplitPayee;
}

TParsedAccount* TCSVRowColumns::AssignRowAccount(QStringView AName, QStringView AId,
                                                 QStringView ARawType, TParsedTransaction& T,
                                                 uint8_t& Type, QString& FinalName,
                                                 QString& FinalId) const
{
    auto same = [&](const TAccountMemo& m) {
        return m.Name == AName && m.Id == AId && m.RawType == ARawType;
    };
    TAccountMemo& recent = FRecent[qHash(AName) % FRecent.size()];
    if (!same(recent) || recent.Label.isEmpty()) {
        const QString name = AName.toString();
        const auto found = FAccounts.constFind(name);
        if (found != FAccounts.constEnd() && same(*found)) {
            recent = *found;
        } else {
            const QString id = AId.toString(), rawType = ARawType.toString();
            QString finalName = name, finalId = id;
            if (name.contains(QChar(0x00B7)) &&
                !TParsedAccount::SplitAccountIDName(name, finalName, finalId)) {
                finalName = name;
                finalId = id;
            }
            recent = TAccountMemo{name, id, rawType, finalName, finalId,
                                  TParsedAccount::GetAccountLabel(finalName, finalId, rawType),
                                  TParsedAccount::GetAccountType(rawType)};
            if (recent.Type == 0) recent.Type = TParsedAccount::GetAccountType(name);
            if (found != FAccounts.constEnd() || FAccounts.size() < 4096)  // a bounded memory
                FAccounts.insert(name, recent);
        }
    }
    Type = recent.Type;
    FinalName = recent.FinalName;
    FinalId = recent.FinalId;

    // The account found for the label stays the one to find as long as the
    // account list and its labels have not changed since.
    const uint64_t listState = ParsedAccounts().ChangeCount();
    if (recent.Account && recent.ListState == listState) return T.SwitchAccount(recent.Account);
    recent.Account = TParsedAccount::FindAccount(recent.Label);
    recent.ListState = listState;
    const auto kept = FAccounts.find(recent.Name);  // for when the slot is taken by another name
    if (kept != FAccounts.end() && same(*kept)) {
        kept->Account = recent.Account;
        kept->ListState = listState;
    }
    if (recent.Account) return T.SwitchAccount(recent.Account);
    return T.AssignAccount(recent.Label);  // a new account
}

// ------------------------------------------------------------ mapping

bool MapRowToTransaction(const QStringList& Header, const QStringList& Row,
                         const TCSVConfig& Config, TParsedTransaction& T)
{
    return MapRowToTransaction(TCSVRowColumns(Header, Config), Row, T);
}

namespace {

template <class TRow>
bool MapRow(const TCSVRowColumns& C, const TRow& Row, TParsedTransaction& T)
{
    QString v;
    // Sets a text property from a column when the column is mapped and its
    // value is not empty.
    auto text = [&](int column, auto setter) {
        if (!IsMapped(column)) return;
        v = Row.Text(column);
        if (!v.isEmpty()) (T.*setter)(v);
    };

    // 1. date
    if (IsMapped(C.Date)) {
        v = Row.Text(C.Date);
        T.SetRawDate(v);
        TDate d = 0;
        if (C.CellDate(v, d)) T.SetTransDate(d);
    } else {
        T.SetTransDate(C.Today);
    }
    // 2. debit/credit marker
    if (IsMapped(C.ColumnType)) {
        v = Row.Text(C.ColumnType);
        if (!v.isEmpty()) {
            T.SetTransType(v);
            const int marker = MarkerType(v);
            if (marker != 0) T.SetTransactionType(marker);
        }
    }
    // 3. check number
    if (IsMapped(C.Check)) ApplyCheckNumber(Row.Text(C.Check), T);
    // 4, 5. references
    text(C.Reference, &TParsedTransaction::SetReference);
    text(C.Reference2, &TParsedTransaction::SetReference2);
    // 6. amounts
    ApplyAmounts(C, Row, T);
    // 7-9. names
    text(C.Name, &TParsedTransaction::SetRawName);
    text(C.SplitName, &TParsedTransaction::SetRawSplitName);
    if (IsMapped(C.Name2)) {
        v = Row.Text(C.Name2);
        if (!v.isEmpty()) T.SetRawName(T.RawName() + u' ' + v);
    }
    // 10, 11. memo with its continuation columns, second memo
    if (IsMapped(C.Memo)) {
        v = Row.Text(C.Memo);
        if (!v.isEmpty()) T.SetRawMemo(RemoveDoubleSpaces(v));
        for (int column : C.MemoContinuation) T.SetRawMemo(T.RawMemo() + u' ' + Row.Text(column));
    }
    if (IsMapped(C.Memo2)) {
        v = Row.Text(C.Memo2);
        if (!v.isEmpty()) T.SetRawMemo(T.RawMemo() + u' ' + v);
    }
    // 12-20. plain texts
    text(C.Category, &TParsedTransaction::SetRawCategory);
    text(C.Tag, &TParsedTransaction::SetRawTag);
    text(C.ParentClass, &TParsedTransaction::SetParentClass);
    text(C.Class, &TParsedTransaction::SetRawClass);
    text(C.IIFType, &TParsedTransaction::SetIIFType);
    text(C.Address, &TParsedTransaction::SetAddress);
    text(C.Cleared, &TParsedTransaction::SetCleared);
    text(C.Reimbursed, &TParsedTransaction::SetReimbursed);
    text(C.InvestmentAction, &TParsedTransaction::SetInvestmentAction);
    // 21, 22. security
    if (IsMapped(C.SecurityName)) {
        v = Row.Text(C.SecurityName);
        if (!v.isEmpty()) {
            T.SetSecurityName(v);
            T.SetSecurityType(QStringLiteral("INTERNAL"));
            T.RegisterSecurityByName();
        }
    }
    if (IsMapped(C.Ticker)) {
        v = Row.Text(C.Ticker);
        if (!v.isEmpty()) {
            T.SetTicker(v);
            T.RegisterSecurityByName();
        }
    }
    // 23-27. numbers, written also when the value does not read
    if (IsMapped(C.Price)) T.SetPrice(TAmountHelper::ConvertAmount(Row.Text(C.Price)));
    if (IsMapped(C.Quantity)) T.SetQuantity(TAmountHelper::ConvertAmount(Row.Text(C.Quantity)));
    if (IsMapped(C.Commission))
        T.SetCommission(std::fabs(TAmountHelper::ConvertAmount(Row.Text(C.Commission))));
    if (IsMapped(C.AmountTransferred))
        T.SetAmountTransferred(TAmountHelper::ConvertAmount(Row.Text(C.AmountTransferred)));
    if (IsMapped(C.Balance)) T.SetBalance(TAmountHelper::ConvertAmount(Row.Text(C.Balance)));
    // 28, 29. name type and payee: "VENDOR/Acme Ltd" without a name-type
    // column gives the type VENDOR and the payee Acme Ltd.
    if (IsMapped(C.NameType)) T.SetNameType(Row.Text(C.NameType));
    if (IsMapped(C.Name)) {
        v = Row.Text(C.Name);
        if (!v.isEmpty()) {
            const qsizetype slash = v.indexOf(u'/');
            if (IsMapped(C.NameType) || slash < 0) {
                T.SetPayee(v);
            } else {
                QString nameType, payee;
                C.SplitNameAtSlash(v, nameType, payee);
                T.SetNameType(nameType);
                T.SetPayee(payee);
            }
        }
    }
    // 30-32. journal fields
    if (IsMapped(C.Entry)) T.SetEntry(Row.Text(C.Entry));
    if (IsMapped(C.Adjustment)) {
        v = Row.Text(C.Adjustment);
        if (!v.isEmpty()) T.SetIsAdjustment(IsTrue(v));
    }
    if (IsMapped(C.Billable)) {
        v = Row.Text(C.Billable);
        if (!v.isEmpty()) T.SetBillable(IsTrue(v));
    }
    // 33-35. account, splits, investments
    ApplyAccount(C, Row, T);
    ApplySplits(C, Row, T);
    InvestmentCleanup(T);

    return T.isTouched() && (T.TransDate() != 0 || T.Amount() != 0 || T.Quantity() != 0);
}

}  // namespace

bool MapRowToTransaction(const TCSVRowColumns& C, const QStringList& Row, TParsedTransaction& T)
{
    return MapRow(C, TListRow{Row}, T);
}

bool MapRowToTransaction(const TCSVRowColumns& C, const TCSVLineFields& Row, TParsedTransaction& T)
{
    return MapRow(C, TLineRow{Row, C}, T);
}

// ------------------------------------------------------------ reading

int ParseCSVRows(TTextLines& Lines, const TCSVConfig& Config,
                 TParsedTransactionList* Transactions, const TCSVHeaderCallback& HeaderCallback,
                 const TCSVRowCallback& RowCallback, const TLoadCallback& LoadCallback,
                 const QString& ALabel, int FileIndex, bool ReleaseLines, const TRowReport* Report)
{
    TDateHelper::ConsiderDotAsSeparator(true);
    TDateHelper::SetPreferredDateFormat(Config.CDateFormat);

    QStringList Header;
    QStringList Row;  // the row as texts, made only for the callback
    TCSVLineFields Fields;
    if (LoadCallback) LoadCallback(0, 0, nullptr);

    TIssueList* const LeftOut = Report ? Report->LeftOut : nullptr;
    TRowLines* const Rows = Report ? Report->Rows : nullptr;
    // Where the lines stand in the source, after the empty lines at the top go.
    TLineNumbers Numbers = Report && Report->Numbers ? *Report->Numbers : TLineNumbers();
    const qsizetype SizeBefore = Lines.size();
    RemoveLeadingEmptyLines(Lines);
    Numbers.RemoveFirst(SizeBefore - Lines.size());
    const int LineCount = int(Lines.size());

    BuildColumnHeaders(Lines, Header, Config);
    if (HeaderCallback) HeaderCallback(Header);
    const TCSVRowColumns Columns(Header, Config);

    const int h = Config.CHasHeader ? 1 : 0;
    const int StartLine = std::min(Config.StartLine, MaxSourceLines);
    const int FirstDataLine = StartLine >= 2 ? h + StartLine - 1 : h;
    const QChar Separator = Config.CFieldSeparator;
    // The fields a row may hold without losing one: the columns of the
    // header line up to its last one that names something (without one,
    // those the reader names after the first lines of data), and every
    // column the mapping reads past them. A workbook's lines are all as
    // wide as its widest row, and a spreadsheet's delimited export pads
    // them so too: the empty fields that end its header name no column.
    qsizetype Width = std::numeric_limits<qsizetype>::max();  // no columns at all: nothing is told
    if (!Header.isEmpty()) {
        Width = Header.size();
        if (Config.CHasHeader && Config.StartLine >= 1 && Config.StartLine <= LineCount) {
            // Split as for the header's names above: the date reader hears
            // nothing new.
            TCSVLineFields HeaderFields;
            HeaderFields.Split(Lines.view(Config.StartLine - 1), Separator);
            Width = HeaderFields.Count();
            while (Width > 0 && TrimmedView(HeaderFields.Field(Width - 1)).isEmpty()) --Width;
        }
        Width = std::max<qsizetype>(Width, Columns.LastColumn + 1);
    }
    const int Source = Report && Report->Source >= 0 ? Report->Source : FileIndex;

    const int FirstNew = Transactions ? Transactions->Count() : 0;
    int Count = 0;
    QString LastRawDate;
    bool HasLastRawDate = false;
    int LeadingUndated = 0;  // the lines before the first one with a date
    QString DebitMarkedText;
    QString CreditMarkedText;

    for (int i = FirstDataLine; i < LineCount; ++i) {
        // The lines before are done with: nothing refers to their text.
        if (ReleaseLines) Lines.ReleaseBefore(i);
        const QStringView Line = Lines.view(i);
        if (!Line.contains(Separator)) {
            // A line of one field that holds something is data the table
            // leaves out: told, but for a closing totals line.
            if (LeftOut && !IsClosingTotal(Line, i, LineCount, FirstDataLine))
                TellLineLeftOut(*LeftOut, Line, Separator, ALabel, Numbers.Of(i));
            continue;
        }
        Fields.Split(Line, Separator);
        bool AllEmpty = true;
        for (qsizetype k = 0; k < Fields.Count(); ++k)
            if (!Fields.Field(k).isEmpty()) {
                AllEmpty = false;
                break;
            }
        if (AllEmpty) continue;
        // The row as texts, with empty fields up to the header's width.
        auto makeRow = [&]() {
            Fields.ToList(Row);
            while (Row.size() < Header.size()) Row.append(QString());
        };
        // A closing "TOTAL:" line under a table that starts further down
        // is no transaction.
        if (IsClosingTotal(Fields, i, LineCount, FirstDataLine)) break;
        if (RowCallback) {
            makeRow();
            if (!RowCallback(uint32_t(i), Header, Row, Config, ALabel)) break;
        }
        if (!Transactions) continue;

        auto NewT = std::make_unique<TParsedTransaction>();
        NewT->SetParsedFileIndex(FileIndex);
        if (!MapRowToTransaction(Columns, Fields, *NewT)) {
            if (LeftOut) TellRowLeftOut(*LeftOut, *NewT, Fields, Line, ALabel, Numbers.Of(i));
            continue;
        }
        // Without a date column, the first line made tells that its lines are dated today.
        if (LeftOut && Count == 0 && !IsMapped(Columns.Date)) TellLinesDatedToday(*LeftOut, ALabel, Columns.Today);
        if (LeftOut && Fields.Count() > Width) TellFieldsPast(*LeftOut, Fields, Width, Line, ALabel, Numbers.Of(i));

        TParsedTransaction* T = NewT.release();
        ++Count;
        T->SetRow(Transactions->Add(T) + 1);
        if (Rows) Rows->Add(T->Row(), Source, Numbers.Of(i));
        if (T->Account()) T->Account()->SetBalance(T->Balance());

        // A row without a date takes the date of the row before it.
        if (T->TransDate() != 0) {
            LastRawDate = T->RawDate();
            HasLastRawDate = true;
        } else if (!HasLastRawDate) {
            ++LeadingUndated;
        } else {
            // A date cell that holds a text which does not read takes the
            // date too, and the text is kept in a note of the line.
            const QString own = T->RawDate();
            T->SetRawDate(LastRawDate);
            TDate d = 0;
            if (TDateHelper::ConvertDate(LastRawDate, d, 0)) T->SetTransDate(d);
            if (!own.isEmpty()) T->AddReadNote(TIssue{0, TIssueCheck::DateNotRead, {own, LastRawDate}});
        }

        if (!T->TransType().isEmpty()) {
            if (T->TransactionType() == 1 && DebitMarkedText.isEmpty())
                DebitMarkedText = T->TransType();
            else if (T->TransactionType() == 2 && CreditMarkedText.isEmpty())
                CreditMarkedText = T->TransType();
        }

        if (LoadCallback) LoadCallback(1, Count, T);
    }
    if (ReleaseLines) Lines.ReleaseBefore(LineCount);

    if (Transactions) {
        // Only the transactions of this call: lines of files read earlier
        // keep their signs and dates.
        const int End = Transactions->Count();

        // A file that marks only its credits: the unmarked rows are debits.
        if (DebitMarkedText.isEmpty() && !CreditMarkedText.isEmpty()) {
            for (int k = FirstNew; k < End; ++k) {
                TParsedTransaction* T = Transactions->Items(k);
                if (T->TransType().isEmpty()) T->SetAmount(-T->Amount());
            }
        }
        // The rows showed another date order than the preferred one: read
        // every date again under it.
        if (TDateHelper::RescanNeeded()) {
            TDateHelper::SetConfirmedAsPreferredDateFormat();
            for (int k = FirstNew; k < End; ++k) {
                TParsedTransaction* T = Transactions->Items(k);
                TDate d = 0;
                if (TDateHelper::ConvertDate(T->RawDate(), d, 0)) T->SetTransDate(d);
            }
        }
        if (!Config.ChangeAmountSign.isEmpty()) {
            const TTransactionRefs& all = Transactions->Refs();
            const TTransactionRefs added(all.begin() + FirstNew, all.begin() + End);
            TParsedTransactionHelper::ReverseAmountSign(added);
        }
        // A date cell above the first date that reads has none to take
        // over: its line keeps the empty date, and a note of the text.
        for (int k = FirstNew; k < FirstNew + LeadingUndated && k < End; ++k) {
            TParsedTransaction* T = Transactions->Items(k);
            if (T->TransDate() == 0 && !T->RawDate().isEmpty())
                T->AddReadNote(TIssue{0, TIssueCheck::FirstDateNotRead, {T->RawDate()}});
        }
    }

    if (LoadCallback) LoadCallback(2, 0, nullptr);
    return Count;
}

int ParseCSVRows(QStringList& Lines, const TCSVConfig& Config, TParsedTransactionList* Transactions,
                 const TCSVHeaderCallback& HeaderCallback, const TCSVRowCallback& RowCallback,
                 const TLoadCallback& LoadCallback, const QString& ALabel, int FileIndex, bool ReleaseLines,
                 const TRowReport* Report)
{
    TTextLines lines(Lines);
    const int n = ParseCSVRows(lines, Config, Transactions, HeaderCallback, RowCallback, LoadCallback, ALabel,
                               FileIndex, ReleaseLines, Report);
    Lines = lines.ToStringList();
    return n;
}
