// The QIF reader: lines of "code + value", records closed by "^", headers
// starting with "!" that switch between account blocks, transaction
// lists and the lists that carry no transactions.
#include "formats/QIFParser.h"

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/rtl.h"

#include <memory>

namespace {

enum class TSection {
    Transactions,
    AccountBlock,
    AccountListOption,
    None,
    CategoryList,
    MemorizedList,
    SecurityList,
    ClassList,
    TagList,
    PriceList,
    BudgetList,
    InvoiceItemList,
    TemplateList,
};

// The lists a "!Type:" header opens, by the upper-cased type name.
struct TListHeader {
    const char* Name;
    TSection Section;
};
constexpr TListHeader kListHeaders[] = {
    {"CAT", TSection::CategoryList},        {"MEMORIZED", TSection::MemorizedList},
    {"CLASS", TSection::ClassList},         {"TAG", TSection::TagList},
    {"PRICES", TSection::PriceList},        {"BUDGET", TSection::BudgetList},
    {"INVITEM", TSection::InvoiceItemList}, {"TEMPLATE", TSection::TemplateList},
    {"SECURITY", TSection::SecurityList},
};

// The account type codes of the QIF type names.
struct TQIFAccountTypeName {
    const char* Name;
    uint8_t Code;
};
constexpr TQIFAccountTypeName kAccountTypes[] = {
    {"BANK", 1}, {"CCARD", 2}, {"CASH", 3}, {"INVST", 4}, {"OTH A", 5}, {"OTH L", 6},
};

// The memorized-transaction kinds of the "K" codes.
struct TMemorizedKind {
    const char16_t* Code;
    const char16_t* Text;
};
constexpr TMemorizedKind kMemorizedKinds[] = {
    {u"KC", u"Check transaction"},      {u"KD", u"Deposit transaction"},
    {u"KP", u"Payment transaction"},    {u"KI", u"Investment transaction"},
    {u"KE", u"Electronic payee transaction"},
};

// Sets the account type text and, for a QIF type name, its code (other
// names keep the code the text gives).
void SetQIFAccountType(TParsedAccount& A, const QString& value, const QString& upperValue)
{
    A.SetAccountRawType(value);
    for (const TQIFAccountTypeName& t : kAccountTypes)
        if (upperValue == QLatin1String(t.Name)) A.SetAccountType(t.Code);
}

// One QIF line split into code and value.
TagValue SplitQIFLine(const QString& line)
{
    TagValue r;
    QString s = rtl::Trim(line);
    if (s.isEmpty()) return r;
    if (s.startsWith(u'"')) {
        qsizetype n = s.size() - 1;
        if (n > 0) {
            if (s.endsWith(u'"')) --n;
            s = s.mid(1, n);
        }
    }
    if (s.isEmpty()) return r;
    const QChar first = s.at(0);
    if (first == u'K' || first == u'X') {
        r.Tag = s.left(2);
        r.FullValue = s.mid(2);
    } else {
        r.Tag = s.left(1);
        r.FullValue = s.mid(1);
    }
    r.Value = r.FullValue;
    if (r.Tag == u"M" || r.Tag == u"!") {
        const qsizetype p = r.Value.indexOf(u':');
        if (p >= 0) {
            r.SubTag = rtl::Trim(r.Value.left(p));
            r.Value = rtl::Trim(r.Value.mid(p + 1));
        }
    }
    return r;
}

// The state of one read.
class TQIFReader {
public:
    TQIFReader(QStringList& list, TParsedTransactionList& transactions, const TLoadCallback& callback,
               const QString& aDateFormat)
        : FList(list), FTransactions(transactions), FCallback(callback), FDateFormat(aDateFormat)
    {
    }

    int Run()
    {
        FTransactions.Clear();
        TDateHelper::SetPreferredDateFormat(FDateFormat);
        TDateHelper::ProcessQuickenDates(TQIFParser::QuickenDates());
        Notify(0, 0, nullptr);
        try {
            ReadLines();
        } catch (...) {
            Finish();
            throw;
        }
        Finish();
        return FCount;
    }

private:
    // Lines are read in order; a "^" line with more text after it becomes
    // a "^" line and a line with the rest, which is read next. The list
    // is replaced once at the end when that happened (inserting into it
    // line by line would copy the rest of the list each time).
    bool NextLine(QString& s)
    {
        QString raw;
        if (FHavePending) {
            raw = FPending;
            FHavePending = false;
        } else if (FIndex < FList.size()) {
            raw = FList.at(FIndex++);
        } else {
            return false;
        }
        s = rtl::Trim(raw);
        if (s.size() >= 2 && s.at(0) == u'^') {
            FPending = s.mid(1);
            FHavePending = true;
            FSplitLines = true;
            s = QStringLiteral("^");
            raw = s;
        }
        FReadLines.append(raw);
        return true;
    }

    bool PeekNextLine(QString& s) const
    {
        if (FHavePending) {
            s = FPending;
            return true;
        }
        if (FIndex < FList.size()) {
            s = FList.at(FIndex);
            return true;
        }
        return false;
    }

    void ReadLines()
    {
        FReadLines.reserve(FList.size());
        QString s;
        while (!FStopped && NextLine(s)) HandleLine(s);
    }

    void HandleLine(QString s)
    {
        // An empty line ahead of a cleared-status line ends the record.
        if (s.isEmpty() && FCurrent && FCurrent->isTouched()) {
            QString next;
            if (PeekNextLine(next) && SplitQIFLine(next).Tag == u"C") s = QStringLiteral("^");
        }
        const TagValue tv = SplitQIFLine(s);
        const QString S = rtl::UpperCase(tv.SubTag);
        const QString V = rtl::UpperCase(tv.Value);
        if (tv.Tag == u"!") {
            if (S == u"OPTION" && V == u"AUTOSWITCH") {
                FSection = TSection::AccountListOption;
                return;
            }
            if (S == u"CLEAR" && V == u"AUTOSWITCH") {
                FSection = TSection::None;
                return;
            }
            if (S.isEmpty() && V == u"ACCOUNT") {
                StartAccount();
                FSection = TSection::AccountBlock;
            } else if (S == u"TYPE") {
                for (const TListHeader& h : kListHeaders) {
                    if (V == QLatin1String(h.Name)) {
                        FSection = h.Section;
                        return;
                    }
                }
                FSection = TSection::Transactions;
                if (!FAccount) NewAccount();
                if (FAccount->AccountType() == 0) {
                    SetQIFAccountType(*FAccount, tv.Value, V);
                    FAccount->SetAccountName(FAccount->AccountRawType());
                }
                return;
            }
        }
        if (FSection != TSection::CategoryList) FCategory.reset();
        switch (FSection) {
        case TSection::AccountBlock: AccountBlockLine(tv, V); break;
        case TSection::CategoryList: CategoryLine(tv); break;
        case TSection::SecurityList: SecurityLine(tv); break;
        case TSection::Transactions:
        case TSection::MemorizedList: TransactionLine(tv); break;
        default: break;
        }
    }

    // "!Account": the account read so far is dropped when nothing joined
    // it; its running balances were kept record by record, so they are
    // not worked out again. A new account follows.
    void StartAccount()
    {
        if (FAccount && !FAccount->HasTransactions()) delete FAccount;
        FAccount = nullptr;
        NewAccount();
    }

    void NewAccount()
    {
        FAccount = new TParsedAccount();
        FAccount->SetCurrency(QString());
    }

    void AccountBlockLine(const TagValue& tv, const QString& V)
    {
        if (tv.Tag == u"N") FAccount->SetAccountName(tv.Value);
        else if (tv.Tag == u"T") SetQIFAccountType(*FAccount, tv.Value, V);
        else if (tv.Tag == u"^") FSection = TSection::None;
    }

    void CategoryLine(const TagValue& tv)
    {
        if (tv.Tag == u"^") FCategory.reset();
        if (!FCategory) {
            FCategory = std::make_unique<TParsedCategory>();
            FCategory->SetRow(++FCategoryCount);
        }
        if (tv.Tag == u"N") FCategory->SetName(tv.Value);
        else if (tv.Tag == u"D") FCategory->SetDescription(tv.Value);
        else if (tv.Tag == u"I") FCategory->SetCategoryType(QStringLiteral("I"));
        else if (tv.Tag == u"E") FCategory->SetCategoryType(QStringLiteral("E"));
        else if (tv.Tag == u"B") FCategory->SetBudget(TAmountHelper::ConvertAmount(tv.Value));
        else if (tv.Tag == u"T") FCategory->SetTax(true);
        else if (tv.Tag == u"R") FCategory->SetTaxSchedule(tv.Value);
    }

    // A security record registers its name and symbol; each record starts
    // afresh, so one record's symbol never reaches the next.
    void SecurityLine(const TagValue& tv)
    {
        if (tv.Tag == u"^") {
            if (!FSecurityName.isEmpty() && !FSecuritySymbol.isEmpty())
                RegisterNamedSecurity(FSecurityName, FSecuritySymbol, FSecurityType);
            FSecurityName.clear();
            FSecuritySymbol.clear();
            FSecurityType.clear();
        } else if (tv.Tag == u"N") {
            FSecurityName = tv.Value;
        } else if (tv.Tag == u"S") {
            FSecuritySymbol = tv.Value;
        } else if (tv.Tag == u"T") {
            FSecurityType = tv.Value;
        }
    }

    void TransactionLine(const TagValue& tv)
    {
        if (!FAccount) NewAccount();
        if (tv.Tag == u"^") {
            if (FCurrent) CloseRecord(true);
            return;
        }
        if (!FCurrent) {
            FCurrent.reset(new TParsedTransaction(FAccount));
            FSplit = nullptr;
        }
        TParsedTransaction& T = *FCurrent;
        const QString& tag = tv.Tag;
        const QString& value = tv.Value;
        if (tag.size() == 1) {
            switch (tag.at(0).unicode()) {
            case u'D': ReadDate(T, value); break;
            case u'M': T.SetRawMemo(tv.FullValue); break;
            case u'P': T.SetRawName(value); break;
            case u'N':
                if (FAccount->AccountType() == 4) {
                    T.SetInvestmentAction(value);
                    T.SetRawInvestmentAction(value);
                } else {
                    T.SetRawCheckNum(value == u"N/A" ? QString() : value);
                }
                break;
            case u'T': T.SetAmount(TAmountHelper::ConvertAmount(value)); break;
            case u'U':
                if (T.Amount() == 0) T.SetAmount(TAmountHelper::ConvertAmount(value));
                break;
            case u'A': T.SetAddress(rtl::Trim(T.Address() + u' ' + value)); break;
            case u'L': T.SetRawCategory(value); break;
            case u'C': T.SetCleared(value); break;
            case u'F': T.SetReimbursed(value); break;
            case u'Y': T.SetSecurityName(value); break;
            case u'I': T.SetPrice(TAmountHelper::ConvertAmount(value)); break;
            case u'Q': T.SetQuantity(TAmountHelper::ConvertAmount(value)); break;
            case u'O': T.SetCommission(TAmountHelper::ConvertAmount(value)); break;
            case u'S': {
                TParsedTransaction* S = FSplit && !FSplit->HasCategory() ? FSplit : NewSplit(T);
                S->SetRawCategory(value);
                T.SetTouched();
                break;
            }
            case u'$': {
                const double a = TAmountHelper::ConvertAmount(value);
                if (FSplit) FSplit->SetAmount(a);
                else if (T.Amount() == 0) T.SetAmount(a);
                else T.SetAmountTransferred(a);
                break;
            }
            case u'E': {
                TParsedTransaction* S = FSplit && !FSplit->HasMemo() ? FSplit : NewSplit(T);
                S->SetRawMemo(value);
                S->SetMemo(value);
                break;
            }
            default: break;
            }
            return;
        }
        if (tag == u"XA") {
            T.SetAddress2(rtl::Trim(T.Address2() + u' ' + value));
            return;
        }
        for (const TMemorizedKind& k : kMemorizedKinds) {
            if (tag == QStringView(k.Code)) {
                T.SetTransType(QString::fromUtf16(k.Text));
                return;
            }
        }
    }

    // A date that does not read leaves the transaction without date, so
    // that the checks after loading point at it.
    void ReadDate(TParsedTransaction& T, const QString& value)
    {
        QString raw = value;
        raw.remove(u'%');
        T.SetRawDate(raw);
        TDate d = 0;
        if (TDateHelper::ConvertDate(QString(raw).remove(u' '), d, FDateFormat, 0)) T.SetTransDate(d);
    }

    // A new split of T. Splits are held by their transaction only: they
    // are not lines of the account, so they neither count among its
    // transactions nor add to its balance.
    TParsedTransaction* NewSplit(TParsedTransaction& T)
    {
        auto S = std::make_unique<TParsedTransaction>();
        S->SetTransDate(T.TransDate());
        S->SetRawDate(T.RawDate());
        S->SetPayee(T.Payee());
        FSplit = S.get();
        T.AddSplitTransaction(S.release());
        return FSplit;
    }

    // Closes the current record. `withEvent`: raise the progress event
    // (the last record of a file without "^" gets none).
    void CloseRecord(bool withEvent)
    {
        std::unique_ptr<TParsedTransaction> T = std::move(FCurrent);
        FSplit = nullptr;
        if (!T->isTouched()) return;  // freed: nothing of a record was read
        if (!withEvent) T->PopulateSecurityByName();
        T->SetRow(++FCount);
        if (T->SplitParent()) {
            bool any = false;
            for (const TParsedTransaction* S : T->Splits()) any = any || S->Amount() != 0;
            if (!any) {
                T->Splits().Clear();
                T->SetSplitParent(false);
            }
        }
        const bool memorized = FSection == TSection::MemorizedList;
        // Memorized records are patterns, not lines of the account.
        if (!T->SplitPart() && !memorized) {
            if (TParsedAccount* A = T->Account()) {
                A->SetBalance(A->Balance() + T->AmountIn() - T->AmountOut());
                T->SetBalance(A->Balance());
            }
        }
        if (memorized) {
            T.release();  // stays with its account, which frees it
            return;
        }
        T->PostParse();
        TParsedTransaction* added = T.get();
        FTransactions.Add(T.release());
        if (withEvent && !Notify(1, FCount, added)) FStopped = true;
    }

    bool Notify(int mode, int progress, TParsedTransaction* T)
    {
        if (!FCallback) return true;
        return FCallback(mode, progress, T);
    }

    void Finish()
    {
        if (FCurrent) CloseRecord(false);
        FCategory.reset();
        TDateHelper::ProcessQuickenDates(false);
        if (FAccount && !FAccount->HasTransactions()) delete FAccount;
        FAccount = nullptr;
        if (FSplitLines) {
            if (FHavePending) FReadLines.append(FPending);
            for (qsizetype k = FIndex; k < FList.size(); ++k) FReadLines.append(FList.at(k));
            FList = std::move(FReadLines);
        }
        Notify(2, FCount, nullptr);
    }

    QStringList& FList;
    TParsedTransactionList& FTransactions;
    const TLoadCallback& FCallback;
    QString FDateFormat;

    qsizetype FIndex = 0;
    QString FPending;
    bool FHavePending = false;
    bool FSplitLines = false;
    QStringList FReadLines;  // the lines read so far, as the list ends up
    bool FStopped = false;

    TSection FSection = TSection::Transactions;
    TParsedAccount* FAccount = nullptr;
    std::unique_ptr<TParsedTransaction> FCurrent;
    TParsedTransaction* FSplit = nullptr;
    std::unique_ptr<TParsedCategory> FCategory;
    QString FSecurityName;
    QString FSecuritySymbol;
    QString FSecurityType;
    int FCount = 0;
    int FCategoryCount = 0;
};

}  // namespace

int TQIFParser::ParseStrings(QStringList& list, TParsedTransactionList& transactions,
                             const TLoadCallback& LoadCallback, const QString& aDateFormat)
{
    TQIFReader reader(list, transactions, LoadCallback, aDateFormat);
    return reader.Run();
}
