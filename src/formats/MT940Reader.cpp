// The MT940 reader: see MT940Parser.h.
#include "formats/MT940Parser.h"

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/rtl.h"

#include <QSet>

#include <vector>

namespace {

// Compares against the ASCII range only, so other Unicode digits or letters do not count.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsUpperLetter(QChar c) { return c >= u'A' && c <= u'Z'; }

// Answers true for an empty view, so callers check the length first, as ReadMT940StatementLine
// does before testing the first six characters.
bool AllDigits(QStringView s)
{
    for (QChar c : s)
        if (!IsDigit(c))
            return false;
    return true;
}

// A line without the line-break characters at its end.
QString WithoutLineBreak(const QString& line)
{
    // Only CR and LF are removed from the end; leading and trailing spaces stay, because a
    // continuation of ":86:" keeps them.
    qsizetype n = line.size();
    while (n > 0 && (line[n - 1] == u'\r' || line[n - 1] == u'\n'))
        --n;
    return line.left(n);
}

// The reader's state for one call of ParseStrings.
class TMT940Reader {
public:
    // Holds references only, so the list and callback must outlive the reader; ParseStrings meets
    // this by using a temporary reader for the length of one call.
    TMT940Reader(TParsedTransactionList& transactions, const TLoadCallback& callback)
        : FTransactions(transactions), FCallback(callback)
    {
    }

    void Read(const QStringList& list);

private:
    // Handles one line as the file holds it; false ends the reading.
    bool Line(const QString& raw);
    // The account of the current statement (":25:").
    TParsedAccount* StatementAccount();
    // Raises the event of the current transaction (once); its answer.
    bool ReportCurrent();
    // Starts a new transaction; false (and no transaction) when the
    // callback asked to stop.
    bool StartTransaction();
    void StatementLine(const QString& value);
    void ClosingBalance(const QString& value);
    void Information(const QString& s, bool appending);
    void Touch(TParsedAccount* A);

    TParsedTransactionList& FTransactions;
    const TLoadCallback& FCallback;
    TMT940Flags FFlags;
    TParsedTransaction* FCurrent = nullptr;
    bool FCurrentReported = false;
    // Tag of the last tagged line since the last SWIFT block or statement
    // boundary; untagged lines continue a ":86:" only right after one.
    QString FLastTag;
    std::vector<TParsedAccount*> FAccounts;  // accounts given lines or balances, first use first
    QSet<TParsedAccount*> FAccountSet;
};

// The set gives a fast duplicate check, and the vector keeps the order of first use, which is the
// order Read applies balances in.
void TMT940Reader::Touch(TParsedAccount* A)
{
    if (!FAccountSet.contains(A)) {
        FAccountSet.insert(A);
        FAccounts.push_back(A);
    }
}

// Reuses the current transaction's account when its ID still equals the ":25:" value, which avoids
// a lookup for each line. Otherwise it finds or creates the account by label, then sets its type
// and ID on every call, on existing accounts too.
TParsedAccount* TMT940Reader::StatementAccount()
{
    TParsedAccount* current = FCurrent ? FCurrent->Account() : nullptr;
    if (current && current->AccountID() == FFlags.f25)
        return current;
    TParsedAccount* A = TParsedAccount::FindOrCreateAccount(
        TParsedAccount::GetAccountLabel(QString(), FFlags.f25, QStringLiteral("BANK")));
    A->SetAccountRawType(QStringLiteral("BANK"));
    A->SetAccountType(1);
    A->SetAccountID(FFlags.f25);
    return A;
}

// Reports each transaction at most once, with event 1, the current count and the transaction. With
// no callback the answer is always true.
bool TMT940Reader::ReportCurrent()
{
    if (!FCurrent || FCurrentReported)
        return true;
    FCurrentReported = true;
    return !FCallback || FCallback(1, FTransactions.Count(), FCurrent);
}

// The previous transaction is reported only here, when the next one starts, or at the end of Read,
// so the callback sees it with its ":61:" and ":86:" data already filled in. If the callback
// answers false, no new transaction is made.
bool TMT940Reader::StartTransaction()
{
    if (!ReportCurrent())
        return false;
    TParsedAccount* A = StatementAccount();
    FCurrent = new TParsedTransaction(A);
    FCurrentReported = false;
    // Row is 1-based: the first transaction added to an empty list gets index 0 and row 1.
    const int index = FTransactions.Add(FCurrent);
    FCurrent->SetRow(index + 1);
    Touch(A);
    FFlags.f61 = false;
    FFlags.f86 = false;
    FFlags.needcreate = false;
    FFlags.f28.clear();
    return true;
}

// The parse result is not checked: whatever parts were read are used, and each field is set only
// when its part was read.
void TMT940Reader::StatementLine(const QString& value)
{
    TParsedTransaction& T = *FCurrent;
    TMT940StatementLine L;
    ReadMT940StatementLine(value, L);
    // Uses 1-based positions 1–2, 3–4 and 5–6 with the century fixed to 20, so "230115C100,00"
    // gives "2023-01-15".
    T.SetRawDate(QStringLiteral("20") + rtl::Copy(value, 1, 2) + u'-' + rtl::Copy(value, 3, 2) + u'-' +
                 rtl::Copy(value, 5, 2));
    TDate d = 0;
    if (!L.ValueDate.isEmpty() && TDateHelper::ConvertDate(T.RawDate(), d, QStringLiteral("YMD"), 0))
        T.SetTransDate(d);
    if (L.AmountRead)
        T.SetAmount(L.Amount);
    if (!L.BankReference.isEmpty())
        T.SetReference2(L.BankReference);
    FFlags.f61 = true;
}

// For "C230131EUR1234,56", position 11 onward is "1234,56", positions 8–10 are "EUR", and position
// 1 is "C". "D" makes the balance negative, and an unreadable amount becomes 0.
void TMT940Reader::ClosingBalance(const QString& value)
{
    // Mark, date (YYMMDD), currency (three letters), amount.
    double amount = 0;
    if (!ReadMT940Amount(rtl::CopyFrom(value, 11), amount))
        amount = 0;
    // The balance belongs to the statement's own account, also when the
    // statement has no lines.
    TParsedAccount* A = StatementAccount();
    // A later ":62F:" for the same account overwrites an earlier one, so the account ends with the
    // last closing balance read.
    A->SetBalance(rtl::CharAt(value, 1) == u'D' ? -amount : amount);
    A->SetCurrency(rtl::Copy(value, 8, 3));
    Touch(A);
}

// Continuation lines are added to RawMemo as they are. The name rules run in order: a continuation
// rule, then "/NAME/", which overrides anything found before, then a rule for text before "//",
// then "NAAM:". Each rule after "/NAME/" runs only while the name is still empty.
void TMT940Reader::Information(const QString& s, bool appending)
{
    TParsedTransaction& T = *FCurrent;
    T.SetRawMemo(appending ? T.RawMemo() + s : s);
    const QString remi = QStringLiteral("/REMI/");
    if (T.RawName().isEmpty() && appending) {
        // A continuation keeps the blanks it starts with (see Line); a name
        // taken from it does not.
        const qsizetype r = s.indexOf(remi);
        if (r >= 0)
            T.SetRawName(rtl::Trim(s.left(r)));
        else if (!s.contains(u':') && !T.RawMemo().contains(QStringLiteral("//")))
            T.SetRawName(rtl::Trim(s));
    }
    // With "/NAME/ACME BV/REMI/INVOICE 12", the name becomes "ACME BV". The 6 skips the length of
    // "/NAME/".
    const qsizetype name = s.indexOf(QStringLiteral("/NAME/"));
    if (name >= 0) {
        QString t = s.mid(name + 6);
        const qsizetype r = t.indexOf(remi);
        if (r >= 0)
            t.truncate(r);
        T.SetRawName(rtl::Trim(t));
    }
    // With the memo "123/XYZ/SHOP//", the part before "//" contains "/" and no "/REMI/", and
    // nothing follows "//", so the name is "SHOP", the text after the last "/".
    if (T.RawName().isEmpty()) {
        const QString& memo = T.RawMemo();
        const qsizetype p = memo.indexOf(QStringLiteral("//"));
        if (p >= 0) {
            const QStringView head = QStringView(memo).left(p);
            const QStringView rest = QStringView(memo).mid(p + 2);
            if ((rest.isEmpty() || rest.startsWith(remi)) && !head.contains(remi) && head.contains(u'/'))
                T.SetRawName(rtl::Trim(head.mid(head.lastIndexOf(u'/') + 1).toString()));
        }
    }
    if (T.RawName().isEmpty()) {
        // Takes everything after "NAAM:", 5 characters, up to the end of the memo, then trims it.
        const qsizetype p = T.RawMemo().indexOf(QStringLiteral("NAAM:"));
        if (p >= 0)
            T.SetRawName(rtl::Trim(T.RawMemo().mid(p + 5)));
    }
    FFlags.f86 = true;
}

bool TMT940Reader::Line(const QString& raw)
{
    // The trimmed text is used to find tags and framing, while the untouched raw line is used for
    // continuations.
    QString s = rtl::Trim(raw);
    // A line such as "{1:...}{2:...}{4::20:REF" goes on as ":20:REF". A framing line without
    // "{4:", or with nothing after it, is skipped.
    if (s.startsWith(u'{')) {
        // SWIFT framing: "{1:...}{2:...}{4:" opens the text block, whose
        // first field may follow on the same line.
        FLastTag.clear();
        const qsizetype p = s.indexOf(QStringLiteral("{4:"));
        if (p < 0)
            return true;
        s = rtl::Trim(s.mid(p + 3));
        if (s.isEmpty())
            return true;
    }
    if (s.startsWith(u'-')) {
        // "-" ends a statement, "-}" the text block: never information.
        FLastTag.clear();
        return true;
    }
    const TagValue tv = SplitMT940Line(s);
    if (tv.Tag.isEmpty()) {
        // A continuation keeps its own spaces: banks pad lines or start
        // them with the space between two words.
        const QString continuation = WithoutLineBreak(raw);
        if (FLastTag == QLatin1String("86") && FCurrent && FFlags.f86 && !continuation.isEmpty())
            Information(continuation, true);
        return true;
    }
    // The previous tag is saved before it is overwritten so that ":86:" can check that it comes
    // right after ":61:".
    const QString previous = FLastTag;
    FLastTag = tv.Tag;
    if (tv.Tag == QLatin1String("25")) {
        FFlags.f25 = QString(tv.Value).remove(u'/');
    } else if (tv.Tag == QLatin1String("28")) {
        FFlags.f28 = QString(tv.Value).remove(u'/');
    } else if (tv.Tag == QLatin1String("61")) {
        // A second ":61:" in a row starts a new transaction, because f61 is already set. The first
        // ":61:" starts one because needcreate is set, or because there is no current transaction
        // yet.
        if (FFlags.f61 || FFlags.needcreate || !FCurrent) {
            if (!StartTransaction())
                return false;
        }
        StatementLine(tv.Value);
    } else if (tv.Tag == QLatin1String("86")) {
        // Information belongs to the statement line right before it; a
        // ":86:" after the closing balance is about the whole statement.
        if (previous == QLatin1String("61") && FCurrent && FFlags.f61 && !FFlags.f86) {
            if (FCurrent->Amount() == 0)
                FCurrent->SetAmount(0);
            Information(tv.Value, false);
        }
    } else if (tv.Tag == QLatin1String("62F")) {
        ClosingBalance(tv.Value);
    }
    return true;
}

// Changes the date helper's global settings before any date is read. It sends event 0 at the start
// and event 2 with the final count at the end.
void TMT940Reader::Read(const QStringList& list)
{
    TDateHelper::SetPreferredDateFormat(QStringLiteral("YMD"));
    TDateHelper::ProcessQuickenDates(false);
    if (FCallback)
        FCallback(0, 0, nullptr);
    // A false from Line, meaning the callback asked to stop, ends the loop. The balances are still
    // applied to the accounts read so far.
    for (const QString& raw : list)
        if (!Line(raw))
            break;
    for (TParsedAccount* A : FAccounts)
        if (A->HasTransactions())
            A->ApplyBalance(false, false);
    // Reports the last transaction. After a stop it has already been marked as reported, so it is
    // not reported twice.
    ReportCurrent();
    if (FCallback)
        FCallback(2, FTransactions.Count(), nullptr);
}

}  // namespace

// The value is written only on success, so callers keep their own default on failure. Both "," and
// "." become "." before conversion.
bool ReadMT940Amount(const QString& text, double& value)
{
    const qsizetype n = text.size();
    if (n == 0 || n > TAmountHelper::MaxAmountLength)
        return false;
    QString t;
    t.reserve(n);
    int separators = 0;
    int digits = 0;
    for (QChar c : text) {
        if (IsDigit(c)) {
            ++digits;
            t += c;
        } else if (c == u',' || c == u'.') {
            if (++separators > 1)
                return false;
            t += u'.';
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    // "1000," becomes "1000", and ",5" becomes ".5", which is then prefixed to "0.5" before
    // conversion.
    if (t.endsWith(u'.'))
        t.chop(1);
    rtl::FormatSettings fs;
    fs.DecimalSeparator = u'.';
    double v = 0;
    if (!rtl::TryStrToFloat(t.startsWith(u'.') ? u'0' + t : t, v, fs) || v > TAmountHelper::MaxAmount)
        return false;
    value = v;
    return true;
}

// With "2301150116D1000,00NTRFNONREF//B123", the value date is "230115", the entry date "0116",
// the mark "D" and the amount -1000. The type code is "NTRF", the owner reference "NONREF" and the
// bank reference "B123".
bool ReadMT940StatementLine(const QString& value, TMT940StatementLine& line)
{
    line = TMT940StatementLine();
    const QStringView s(value);
    const qsizetype n = s.size();
    if (n < 6 || !AllDigits(s.left(6)))
        return false;
    line.ValueDate = s.left(6).toString();
    qsizetype i = 6;
    if (i + 4 <= n && AllDigits(s.mid(i, 4))) {
        line.EntryDate = s.mid(i, 4).toString();
        i += 4;
    }
    // "RC" and "RD" are tested before "C" and "D" so that a leading R is not taken as a funds
    // code.
    if (i < n && s[i] == u'R' && i + 1 < n && (s[i + 1] == u'C' || s[i + 1] == u'D')) {
        line.Mark = s.mid(i, 2).toString();
        i += 2;
    } else if (i < n && (s[i] == u'C' || s[i] == u'D')) {
        line.Mark = s.mid(i, 1).toString();
        i += 1;
    } else {
        return false;
    }
    if (i < n && IsUpperLetter(s[i]))
        line.FundsCode = s.mid(i++, 1).toString();
    qsizetype j = i;
    while (j < n && (IsDigit(s[j]) || s[j] == u',' || s[j] == u'.'))
        ++j;
    line.AmountText = s.mid(i, j - i).toString();
    double amount = 0;
    if (!ReadMT940Amount(line.AmountText, amount))
        return false;
    // Debits: "D" and the reversal of a credit ("RC").
    const bool debit = line.Mark == QLatin1String("D") || line.Mark == QLatin1String("RC");
    // The zero check keeps a debit of 0 from being stored as negative zero.
    line.Amount = debit && amount != 0 ? -amount : amount;
    line.AmountRead = true;
    // A type code is taken only when four characters remain and the first is N, F or S; otherwise
    // those characters belong to the owner reference.
    if (j + 4 <= n && (s[j] == u'N' || s[j] == u'F' || s[j] == u'S')) {
        line.TypeCode = s.mid(j, 4).toString();
        j += 4;
    }
    const QStringView refs = s.mid(j);
    const qsizetype p = refs.indexOf(QStringLiteral("//"));
    line.OwnerReference = (p < 0 ? refs : refs.left(p)).toString();
    if (p >= 0)
        line.BankReference = rtl::Trim(refs.mid(p + 2).toString());
    return true;
}

TagValue SplitMT940Line(const QString& line)
{
    TagValue r;
    if (line.isEmpty())
        return r;
    // The tag can be at most four characters because the closing colon must be at position 5 or
    // earlier: ":62F:" gives "62F". "::" gives an empty tag, so the line is handled as untagged.
    if (line[0] == u':') {
        const qsizetype p = line.indexOf(u':', 1);
        if (p >= 1 && p <= 5) {
            r.Tag = line.mid(1, p - 1);
            r.Value = line.mid(p + 1);
            return r;
        }
    }
    r.Value = line;
    return r;
}

int TMT940Parser::ParseStrings(const QStringList& list, TParsedTransactionList& transactions,
                               const TLoadCallback& LoadCallback, const QString& aDateFormat,
                               const QString& aCurrency)
{
    // The temporary reader lives only for this statement, which its held references allow.
    TMT940Reader(transactions, LoadCallback).Read(list);
    return transactions.Count();
}
