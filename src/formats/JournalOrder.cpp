// Journal order and journal validation.

// Texts joined with "+" are built in one allocation.
#define QT_USE_QSTRINGBUILDER

#include "formats/JournalOrder.h"

#include "model/MatchHelper.h"
#include "model/rtl.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// ====================================================================
// Journal order

namespace {

template <class V>
int Compare3(const V& a, const V& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Ordinal comparison by UTF-16 code units.
int CompareTexts(const QString& a, const QString& b)
{
    if (a.constData() == b.constData() && a.size() == b.size()) return 0;
    const std::u16string_view x(reinterpret_cast<const char16_t*>(a.constData()), std::size_t(a.size()));
    const std::u16string_view y(reinterpret_cast<const char16_t*>(b.constData()), std::size_t(b.size()));
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The entry number read as a whole integer; 0 when it is not one.
int EntryNumber(const QString& entry)
{
    return rtl::StrToIntDef(entry, 0);
}

// The whole-day part of a date (truncated toward zero).
double WholeDay(TDate d)
{
    return std::isfinite(d) ? std::trunc(d) : 0.0;
}

// The first four code units of a text, the first one highest (0 for the
// missing ones of a shorter text): two texts whose heads differ compare as
// their heads do.
uint64_t TextHead(const QString& s)
{
    uint64_t head = 0;
    for (qsizetype i = 0; i < 4; ++i) head = head << 16 | (i < s.size() ? s.at(i).unicode() : 0u);
    return head;
}

// The sort key of one journal line, taken once before a sort.
struct TJournalKey {
    int File;
    int EntryNumber;
    const QString* Entry;
    uint64_t EntryHead;  // TextHead of Entry: most compares need not read the text
    double Day;
    int Row;
    std::size_t Index;  // position before the sort: equal keys keep their order
};

// Entry texts compared ordinally, read only when their heads do not decide.
int CompareEntries(const TJournalKey& a, const TJournalKey& b)
{
    if (a.Entry == b.Entry) return 0;
    if (int c = Compare3(a.EntryHead, b.EntryHead)) return c;
    const qsizetype na = a.Entry->size();
    const qsizetype nb = b.Entry->size();
    if (na <= 4 && nb <= 4) return Compare3(na, nb);  // the heads hold both texts
    return CompareTexts(*a.Entry, *b.Entry);
}

int CompareKeys(const TJournalKey& a, const TJournalKey& b)
{
    if (int c = Compare3(a.File, b.File)) return c;
    if (int c = Compare3(a.EntryNumber, b.EntryNumber)) return c;
    if (int c = CompareEntries(a, b)) return c;
    if (int c = Compare3(a.Day, b.Day)) return c;
    return Compare3(a.Row, b.Row);
}

}  // namespace

int CompareJournalLines(const TParsedTransaction* A, const TParsedTransaction* B)
{
    if (int c = Compare3(A->ParsedFileIndex(), B->ParsedFileIndex())) return c;
    if (int c = Compare3(EntryNumber(A->Entry()), EntryNumber(B->Entry()))) return c;
    if (int c = CompareTexts(A->Entry(), B->Entry())) return c;
    if (int c = Compare3(WholeDay(A->Date()), WholeDay(B->Date()))) return c;
    return Compare3(A->Row(), B->Row());
}

TParsedTransactionComparer QBJTransactionComparer()
{
    return &CompareJournalLines;
}

namespace {

// Takes the keys of journal lines one after the other. The lines of an
// entry follow each other, so an entry's number is read once per run.
class TJournalKeyReader {
public:
    TJournalKey Key(const TParsedTransaction* T, std::size_t index)
    {
        const QString& entry = T->Entry();
        if (!FLastEntry || entry != *FLastEntry) {
            FLastEntry = &entry;
            FLastNumber = EntryNumber(entry);
            FLastHead = TextHead(entry);
        }
        // The lines of a run share the first one's text: one look at the
        // pointers tells that their entries are equal.
        return {T->ParsedFileIndex(), FLastNumber, FLastEntry, FLastHead, WholeDay(T->Date()), T->Row(), index};
    }

private:
    const QString* FLastEntry = nullptr;  // the first text of the current run
    int FLastNumber = 0;
    uint64_t FLastHead = 0;
};

// True when the lines are in journal order already (the usual case: a
// journal as it was loaded); looked at without keeping the keys.
bool InJournalOrder(const TTransactionRefs& lines)
{
    TJournalKeyReader reader;
    TJournalKey previous{};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PrefetchJournalLines(lines, i);
        const TJournalKey key = reader.Key(lines[i], i);
        if (i > 0 && CompareKeys(previous, key) > 0) return false;
        previous = key;
    }
    return true;
}

}  // namespace

namespace {

// The sort's key: CompareKeys's order with each entry text and each day
// replaced by its rank among the distinct ones, so that the sort compares
// small integers only and never reads a text. A million of them are held
// beside the lines: 24 bytes each.
struct TRankedKey {
    int File;
    int EntryNumber;
    uint32_t EntryRank;
    uint32_t DayRank;
    int Row;
    uint32_t Index;
};

bool RankedLess(const TRankedKey& a, const TRankedKey& b)
{
    if (a.File != b.File) return a.File < b.File;
    if (a.EntryNumber != b.EntryNumber) return a.EntryNumber < b.EntryNumber;
    if (a.EntryRank != b.EntryRank) return a.EntryRank < b.EntryRank;
    if (a.DayRank != b.DayRank) return a.DayRank < b.DayRank;
    if (a.Row != b.Row) return a.Row < b.Row;
    return a.Index < b.Index;
}

// Replaces each index into `values` by the rank of its value among the
// distinct values (equal values share a rank), in the order of `less`.
template <class V, class Less>
std::vector<uint32_t> Ranks(const std::vector<V>& values, Less less)
{
    std::vector<uint32_t> order(values.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(values[a], values[b]); });
    std::vector<uint32_t> rank(values.size());
    uint32_t r = 0;
    for (std::size_t j = 0; j < order.size(); ++j) {
        if (j > 0 && less(values[order[j - 1]], values[order[j]])) ++r;
        rank[order[j]] = r;
    }
    return rank;
}

}  // namespace

void SortJournalLines(TTransactionRefs& lines)
{
    if (InJournalOrder(lines)) return;
    const std::size_t n = lines.size();
    std::vector<TRankedKey> keys;
    keys.reserve(n);
    // The entry texts of the runs of lines with one entry, and the distinct
    // days, each line's index into them kept in EntryRank and DayRank until
    // the ranks are known. A run whose text (its characters' place) was met
    // lately takes that text's index again; the others add their text, so
    // that a shuffled journal, where nearly every line starts a run with a
    // text of its own, needs no table of a million texts.
    std::vector<const QString*> texts;
    struct TSeen {
        const QChar* Data = nullptr;
        qsizetype Size = -1;
        uint32_t Index = 0;
    };
    constexpr int SeenBits = 12;
    std::vector<TSeen> seen(std::size_t(1) << SeenBits);
    std::vector<double> days;
    std::unordered_map<double, uint32_t> dayIndex;
    TJournalKeyReader reader;
    const QString* lastEntry = nullptr;
    uint32_t lastIndex = 0;
    double lastDay = 0;
    uint32_t lastDayIndex = 0;
    for (std::size_t i = 0; i < n; ++i) {
        PrefetchJournalLines(lines, i);
        const TJournalKey k = reader.Key(lines[i], i);
        if (k.Entry != lastEntry) {
            lastEntry = k.Entry;
            const QChar* data = k.Entry->constData();
            const qsizetype size = k.Entry->size();
            const uint64_t h = ((reinterpret_cast<std::uintptr_t>(data) >> 3) ^ uint64_t(size)) * 0x9E3779B97F4A7C15ull;
            TSeen& slot = seen[std::size_t(h >> (64 - SeenBits))];
            if (slot.Data != data || slot.Size != size) {
                slot = {data, size, uint32_t(texts.size())};
                texts.push_back(k.Entry);
            }
            lastIndex = slot.Index;
        }
        // Whole days are finite; the lines of an entry share theirs.
        if (days.empty() || k.Day != lastDay) {
            lastDay = k.Day;
            const auto found = dayIndex.try_emplace(k.Day, uint32_t(days.size()));
            if (found.second) days.push_back(k.Day);
            lastDayIndex = found.first->second;
        }
        keys.push_back({k.File, k.EntryNumber, lastIndex, lastDayIndex, k.Row, uint32_t(i)});
    }
    // Equal texts (of runs apart, or with their characters in two places)
    // share a rank.
    const std::vector<uint32_t> textRank =
        Ranks(texts, [](const QString* a, const QString* b) { return CompareTexts(*a, *b) < 0; });
    const std::vector<uint32_t> dayRank = Ranks(days, std::less<double>());
    for (TRankedKey& k : keys) {
        k.EntryRank = textRank[k.EntryRank];
        k.DayRank = dayRank[k.DayRank];
    }
    std::sort(keys.begin(), keys.end(), RankedLess);
    // Puts the lines in the order of the keys without a second list: each
    // cycle of the permutation is followed once, and a key whose line is in
    // place points at itself.
    for (std::size_t i = 0; i < n; ++i) {
        if (keys[i].Index == i) continue;
        TParsedTransaction* first = lines[i];
        std::size_t j = i;
        while (keys[j].Index != i) {
            const std::size_t from = keys[j].Index;
            lines[j] = lines[from];
            keys[j].Index = uint32_t(j);
            j = from;
        }
        lines[j] = first;
        keys[j].Index = uint32_t(j);
    }
}

// ====================================================================
// Validation

namespace {

using IssueLevel::Critical;
using IssueLevel::Warning;

// Upper bound of one line's cents, far beyond any real amount; keeps the
// totals clear of overflow.
constexpr double kMaxCents = 9.0e15;

// |amount| in whole cents, halves to even.
qint64 Cents(double amount)
{
    if (std::isnan(amount)) return 0;
    double v = std::nearbyint(std::fabs(amount) * 100.0);
    if (!(v < kMaxCents)) v = kMaxCents;
    return static_cast<qint64>(v);
}

qint64 AddCents(qint64 total, qint64 cents)
{
    qint64 r;
    if (__builtin_add_overflow(total, cents, &r)) return std::numeric_limits<qint64>::max();
    return r;
}

// The levels of a ":"-separated text, read as delimited text with ":" as
// the only delimiter: "A:" has two levels, "" none.
QStringList Levels(const QString& s)
{
    if (s.isEmpty()) return {};
    if (!s.contains(u':') && s.at(0) != u'"') return {s};
    return rtl::ParseDelimitedText(s, u':', u'"');
}

// The number of levels of a text and those longer than `limit`, as Levels
// gives them, without splitting texts that hold no double quote.
struct TLevelCheck {
    qsizetype Count = 0;
    QStringList TooLong;
    bool TooDeep() const { return Count > MaxPathLevels; }
};

TLevelCheck CheckLevels(const QString& s, qsizetype limit)
{
    TLevelCheck r;
    if (s.contains(u'"')) {
        const QStringList levels = Levels(s);
        r.Count = levels.size();
        for (const QString& l : levels)
            if (l.size() > limit) r.TooLong << l;
        return r;
    }
    if (s.isEmpty()) return r;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = s.indexOf(u':', start);
        const qsizetype stop = end < 0 ? s.size() : end;
        ++r.Count;
        if (stop - start > limit) r.TooLong << s.mid(start, stop - start);
        if (end < 0) break;
        start = end + 1;
    }
    return r;
}

const QStringList& NameTypeKeywords()
{
    static const QStringList k =
        TMatchHelper::PrepareKeywords(QStringLiteral("\"VENDOR\",\"CUSTOMER\",\"EMPLOYEE\",\"OTHER\""));
    return k;
}

// The answers of a check on texts, kept for the last few distinct texts:
// the lines of a journal repeat a handful of name and account types, most
// often as shared copies of one text, which one look at the characters'
// address finds.
class TTextAnswers {
public:
    template <class TCheck>
    bool Get(const QString& text, const TCheck& check)
    {
        for (const TEntry& e : FEntries)
            if (e.Used && e.Text.size() == text.size() && (e.Text.constData() == text.constData() || e.Text == text))
                return e.Answer;
        TEntry& e = FEntries[FNext++ % kEntries];
        e = {text, check(text), true};
        return e.Answer;
    }

private:
    struct TEntry {
        QString Text;
        bool Answer = false;
        bool Used = false;
    };
    static constexpr unsigned kEntries = 8;
    TEntry FEntries[kEntries];
    unsigned FNext = 0;
};

// True when the name type begins with one of the allowed kinds.
bool IsAllowedNameType(const QString& nameType)
{
    static TTextAnswers answers;
    return answers.Get(nameType, [](const QString& t) {
        return TMatchHelper::MatchPrepared(t, NameTypeKeywords(), false, true);
    });
}

// True when the type text names a QBJ account type.
bool IsKnownAccountType(const QString& type)
{
    static TTextAnswers answers;
    return answers.Get(type, [](const QString& t) { return !QBJAccountType(t, QString()).isEmpty(); });
}

const TDate kFirstOf1900 = 2.0;  // 1 January 1900

QString Quoted(const QString& s)
{
    return u'"' + s + u'"';
}

}  // namespace

namespace {

// The sink that appends issue lines to a list (none: they are only counted).
TIssueSink ListSink(QStringList* issues, uint8_t MinLevel)
{
    if (!issues) return TIssueSink({}, MinLevel);
    return TIssueSink(
        [issues](int row, uint8_t level, const QString& text) {
            issues->append(IssueLine(row, level, text));
        },
        MinLevel);
}

}  // namespace

bool ValidateJournalLine(TConvertToContext context, const TParsedTransaction* T,
                         QStringList* issues, uint8_t MinLevel)
{
    return ValidateJournalLine(context, T, ListSink(issues, MinLevel));
}

namespace {

// An issue of a line: its level and its text.
struct TFoundIssue {
    uint8_t Level;
    QString Text;
    bool operator==(const TFoundIssue& o) const { return Level == o.Level && Text == o.Text; }
};

// The issues of a line that its account alone decides, in the two groups
// that come before and after the entry number's issue.
struct TAccountIssues {
    std::vector<TFoundIssue> Names;  // name and number missing, their levels
    std::vector<TFoundIssue> Type;   // the account type (QBJ)
    bool operator==(const TAccountIssues& o) const { return Names == o.Names && Type == o.Type; }
};

// The hash of a set of issues, seeded like Qt's own tables (made-up
// account texts cannot crowd one bucket).
struct TAccountIssuesHash {
    size_t operator()(const TAccountIssues& issues) const
    {
        size_t h = issues.Names.size();
        for (const TFoundIssue& i : issues.Names) h = h * 31 + qHash(i.Text, QHashSeed::globalSeed()) + i.Level;
        for (const TFoundIssue& i : issues.Type) h = h * 31 + qHash(i.Text, QHashSeed::globalSeed()) + i.Level;
        return h;
    }
};

TAccountIssues CheckAccount(TConvertToContext context, const TParsedTransaction* T)
{
    TAccountIssues r;
    auto add = [](std::vector<TFoundIssue>& to, uint8_t level, const QString& text) {
        to.push_back({level, text});
    };
    const bool qbj = context == toQBJ;
    const QString accountName = T->AccountName();
    if (accountName.isEmpty()) add(r.Names, Critical, QStringLiteral("Account Name is missing"));
    if (qbj) {
        const QString accountID = T->AccountID();
        if (accountID.isEmpty()) add(r.Names, Critical, QStringLiteral("Account Number is missing"));
        const TLevelCheck names = CheckLevels(accountName, 31);
        const TLevelCheck numbers = CheckLevels(accountID, 7);
        if (names.Count != numbers.Count && names.Count > 0 && numbers.Count > 0) {
            add(r.Names, Critical,
                QStringLiteral("Subaccount level (") + QString::number(names.Count) + QStringLiteral(" vs ") +
                    QString::number(numbers.Count) + QStringLiteral(") for the account name (") + accountName +
                    QStringLiteral(") and the account number (") + accountID + QStringLiteral(") do not match. "));
        } else {
            if (names.TooDeep())
                add(r.Names, Critical,
                    QStringLiteral("Account Name (") + accountName + QStringLiteral(") cannot have more than 100 levels"));
            if (numbers.TooDeep())
                add(r.Names, Critical,
                    QStringLiteral("Account Number (") + accountID + QStringLiteral(") cannot have more than 100 levels"));
            for (const QString& level : names.TooLong)
                add(r.Names, Critical,
                    QStringLiteral("Account Name (") + level + QStringLiteral(") cannot be longer than 31 characters"));
            for (const QString& level : numbers.TooLong)
                add(r.Names, Critical,
                    QStringLiteral("Account Number (") + level + QStringLiteral(") cannot be longer than 7 characters"));
        }
        const QString type = T->Account() ? T->Account()->FinalAccountRawTypeIIF() : QString();
        if (type.isEmpty())
            add(r.Type, Critical, QStringLiteral("Account Type (Bank, Income, Expense, etc.) is missing"));
        else if (!IsKnownAccountType(type))
            add(r.Type, Critical, QStringLiteral("Account Type ") + Quoted(type) + QStringLiteral(" is not recognized"));
    }
    return r;
}

// Checks one line, the issues of its account given.
bool CheckLine(TConvertToContext context, const TParsedTransaction* T, const TAccountIssues& account,
               const TIssueSink& issues)
{
    bool found = false;
    const int row = T->Row();
    auto add = [&](uint8_t level, const QString& text) {
        if (issues.Add(row, level, text)) found = true;
    };
    const bool qbj = context == toQBJ;

    const TDate d = T->Date();
    if (d == 0 || d < kFirstOf1900) add(Warning, QStringLiteral("Date does not look correct"));

    if (T->AmountOut() < 0) add(Critical, QStringLiteral("Debit amount cannot be negative."));
    if (T->AmountIn() < 0) add(Critical, QStringLiteral("Credit amount cannot be negative."));
    for (const TFoundIssue& i : account.Names) add(i.Level, i.Text);
    if (T->Entry().size() > 11)
        add(Critical, QStringLiteral("Entry number (") + T->Entry() +
                          QStringLiteral(") cannot be longer than 11 characters"));
    for (const TFoundIssue& i : account.Type) add(i.Level, i.Text);
    const TLevelCheck payee = CheckLevels(T->MappedPayee(), 41);
    if (payee.TooDeep())
        add(Critical, QStringLiteral("Name (") + T->MappedPayee() +
                          QStringLiteral(") cannot have more than 100 levels"));
    for (const QString& level : payee.TooLong)
        add(Critical, QStringLiteral("Name (") + level +
                          QStringLiteral(") cannot be longer than 41 characters"));
    if (qbj && !T->Payee().isEmpty()) {
        if (T->NameType().isEmpty())
            add(Critical, QStringLiteral("Name Type for ") + Quoted(T->Payee()) +
                              QStringLiteral(" is missing (is it Vendor, Customer, Employee, Other?)"));
        else if (!IsAllowedNameType(T->NameType()))
            add(Critical, QStringLiteral("Invalid Name Type for ") + Quoted(T->Payee()) +
                              QStringLiteral(" (allowed types are Vendor, Customer, Employee, Other)"));
    }
    return found;
}

// The issues of each account met, found once per check of a QBJ journal:
// its lines name a few accounts over and over. (Elsewhere an account only
// needs a name, which is quicker to look at than to look up.) Accounts
// mostly share their issues: each set of issues is kept once, and each
// account points to its set, so that a chart of many accounts costs
// little more than its table.
class TAccountChecks {
public:
    // `lines`: the number of lines to check, an upper bound of the accounts.
    TAccountChecks(TConvertToContext context, std::size_t lines) : FContext(context)
    {
        if (context == toQBJ) FFound.Reserve(std::min(lines, std::size_t(ParsedAccounts().Count())));
    }
    const TAccountIssues& Of(const TParsedTransaction* T)
    {
        if (FContext != toQBJ) {
            if (T->AccountName().isEmpty()) {
                if (FNoName.Names.empty()) FNoName = CheckAccount(FContext, T);
                return FNoName;
            }
            return FNone;
        }
        const TParsedAccount* a = T->Account();
        if (FLast && a == FLastAccount) return *FLast;
        bool added = !FNoAccount;
        const TAccountIssues*& issues = a ? FFound.Place(a, added) : FNoAccount;
        if (added) issues = &*FDistinct.insert(CheckAccount(FContext, T)).first;  // the sets' nodes stay put
        FLastAccount = a;
        FLast = issues;
        return *FLast;
    }

private:
    const TConvertToContext FContext;
    const TAccountIssues FNone;
    TAccountIssues FNoName;  // outside QBJ: an account without a name
    std::unordered_set<TAccountIssues, TAccountIssuesHash> FDistinct;
    TAccountTable<const TAccountIssues*> FFound;
    const TAccountIssues* FNoAccount = nullptr;  // of a line without an account
    const TParsedAccount* FLastAccount = nullptr;
    const TAccountIssues* FLast = nullptr;
};

}  // namespace

bool ValidateJournalLine(TConvertToContext context, const TParsedTransaction* T,
                         const TIssueSink& issues)
{
    if (!T) return false;
    return CheckLine(context, T, CheckAccount(context, T), issues);
}

int ValidateJournal(TConvertToContext context, const TTransactionRefs& transactions,
                    QStringList* issues, uint8_t MinLevel)
{
    if (issues) issues->clear();
    return ValidateJournal(context, transactions, ListSink(issues, MinLevel));
}

int ValidateJournal(TConvertToContext context, const TTransactionRefs& transactions,
                    const TIssueSink& issues)
{
    int problems = 0;
    qint64 debit = 0;
    qint64 credit = 0;
    const QString* prevEntry = nullptr;
    TDate prevDate = 0;
    TAccountChecks accounts(context, transactions.size());

    auto checkBalance = [&](const QString& entry) {
        // Saturated totals stay far from the ends of the range, so the
        // difference cannot overflow.
        const qint64 diff = credit - debit;
        if (diff > 1 || diff < -1) {
            if (issues.Add(0, Critical,
                           QStringLiteral("Entry #") + entry + QStringLiteral(" is not balanced (diff:") +
                               rtl::FormatFloat(QStringLiteral(",0.00;-,0.00"), double(diff) / 100.0) +
                               u')'))
                ++problems;
        }
    };

    for (std::size_t i = 0; i < transactions.size(); ++i) {
        PrefetchJournalLines(transactions, i);
        const TParsedTransaction* T = transactions[i];
        if (!T) continue;
        if (prevEntry) {
            const bool sameEntry = T->Entry() == *prevEntry;
            const bool sameDate = T->Date() == prevDate;
            if (sameEntry && !sameDate) {
                if (issues.Add(T->Row(), Critical,
                               QStringLiteral("Dates must be the same within an entry.")))
                    ++problems;
            }
            if (!sameEntry || !sameDate) {
                checkBalance(*prevEntry);
                debit = 0;
                credit = 0;
            }
        }
        debit = AddCents(debit, Cents(T->AmountOut()));
        credit = AddCents(credit, Cents(T->AmountIn()));
        if (CheckLine(context, T, accounts.Of(T), issues)) ++problems;
        prevEntry = &T->Entry();
        prevDate = T->Date();
    }
    if (prevEntry) checkBalance(*prevEntry);
    return problems;
}

bool JournalIsValid(TConvertToContext context, const TTransactionRefs& transactions,
                    uint8_t MinLevel)
{
    return ValidateJournal(context, transactions, TIssueSink({}, MinLevel)) == 0;
}

QString QBJAccountType(const QString& aType, const QString& aDefault)
{
    static const QStringList names = {
        QStringLiteral("AccountsPayable"),   QStringLiteral("AccountsReceivable"),
        QStringLiteral("Income"),            QStringLiteral("Expense"),
        QStringLiteral("FixedAsset"),        QStringLiteral("Bank"),
        QStringLiteral("Loan"),              QStringLiteral("CreditCard"),
        QStringLiteral("Equity"),            QStringLiteral("OtherCurrentAsset"),
        QStringLiteral("OtherAsset"),        QStringLiteral("OtherCurrentLiability"),
        QStringLiteral("LongTermLiability"), QStringLiteral("CostOfGoodsSold"),
        QStringLiteral("OtherIncome"),       QStringLiteral("OtherExpense"),
    };
    static const QStringList upper = [] {
        QStringList u;
        for (const QString& n : names) u << rtl::UpperCase(n);
        return u;
    }();
    QString t = aType;
    t.remove(u' ');
    t = rtl::UpperCase(t);
    for (int i = 0; i < upper.size(); ++i)
        if (upper[i] == t) return names[i];
    return aDefault;
}

