// Journal order and journal validation.

// Texts joined with "+" are built in one allocation.
#define QT_USE_QSTRINGBUILDER

#include "formats/JournalOrder.h"

#include "formats/CentsTotal.h"
#include "formats/IIFParser.h"

#include "model/MatchHelper.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/WorkAside.h"
#include "model/WorkSteps.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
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

// Sorts lines that are not in journal order.
void SortOutOfOrder(TTransactionRefs& lines)
{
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

}  // namespace

void SortJournalLines(TTransactionRefs& lines)
{
    if (InJournalOrder(lines)) return;
    // A million shuffled lines take seconds, with no place along the way
    // to tell of the work done: in the window the sort runs aside while
    // the window takes its turns. It reads the lines and writes only this
    // list, which nothing else sees until the sort has ended.
    RunAside([&lines] { SortOutOfOrder(lines); });
}

// ====================================================================
// Validation

namespace {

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

// The output encoding whose writing of texts a check tells about: its code
// page and its name, found once per check. Not checked when there is no
// output encoding or the sink keeps no such issue.
class TOutputEncoding {
public:
    TOutputEncoding(int encoding, const TIssueSink& issues)
    {
        if (encoding < 0 || encoding > 255 || !issues.Keeps(TIssueCheck::TextNotEncodable)) return;
        FChecked = true;
        FCodePage = TFileHelper::CodePage(uint8_t(encoding));
        FName = TFileHelper::EncodingName(uint8_t(encoding));
    }
    bool Checked() const { return FChecked; }
    const QString& Name() const { return FName; }
    // True when the encoding writes every character of `text` (the
    // writer's own encoder answers; plain ASCII at once).
    bool CanWrite(QStringView text) const { return !FChecked || rtl::CanEncodeText(text, FCodePage); }
    // The same for what the writer writes of a text of field `field` (0
    // to 3) of a line (`written` makes it): the lines of an entry mostly
    // share their texts (one copy), and the last text found whole is not
    // looked at again. (No text changes during a check.)
    template <class TWritten>
    bool CanWriteField(int field, const QString& text, const TWritten& written) const
    {
        TLast& last = FLast[field];
        if (text.constData() == last.Data && text.size() == last.Size) return true;
        if (!CanWrite(written(text))) return false;
        last = {text.constData(), text.size()};
        return true;
    }

private:
    bool FChecked = false;
    int FCodePage = 0;
    QString FName;
    struct TLast {
        const QChar* Data = nullptr;
        qsizetype Size = -1;
    };
    mutable TLast FLast[4];
};

}  // namespace

namespace {

// The sink that appends issue lines to a list (none: they are only counted).
TIssueSink ListSink(QStringList* issues, uint8_t MinLevel)
{
    if (!issues) return TIssueSink({}, MinLevel);
    return TIssueSink([issues](const TIssue& issue) { issues->append(IssueLine(issue)); }, MinLevel);
}

}  // namespace

bool ValidateJournalLine(TConvertToContext context, const TParsedTransaction* T,
                         QStringList* issues, uint8_t MinLevel, int OutputEncoding)
{
    return ValidateJournalLine(context, T, ListSink(issues, MinLevel), OutputEncoding);
}

namespace {

// The issues of a line that its account alone decides, in the two groups
// that come before and after the entry number's issue.
struct TAccountIssues {
    std::vector<TIssue> Names;  // name and number missing, their levels
    std::vector<TIssue> Type;   // the account type (QBJ)
    bool operator==(const TAccountIssues&) const = default;
};

// The hash of a set of issues, seeded like Qt's own tables (made-up
// account texts cannot crowd one bucket).
struct TAccountIssuesHash {
    size_t operator()(const TAccountIssues& issues) const
    {
        size_t h = issues.Names.size();
        for (const auto* group : {&issues.Names, &issues.Type})
            for (const TIssue& i : *group) {
                h = h * 31 + size_t(i.Check);
                for (const QString& v : i.Values) h = h * 31 + qHash(v, QHashSeed::globalSeed());
            }
        return h;
    }
};

TAccountIssues CheckAccount(TConvertToContext context, const TParsedTransaction* T, const TOutputEncoding& encoding)
{
    TAccountIssues r;
    auto add = [](std::vector<TIssue>& to, TIssueCheck check, QString v1 = QString(), QString v2 = QString(),
                  QString v3 = QString(), QString v4 = QString()) {
        to.push_back(TIssue{0, check, {std::move(v1), std::move(v2), std::move(v3), std::move(v4)}});
    };
    // A text of the account whose form written (`out`) the output
    // encoding cannot write whole.
    auto written = [&](TColumnCaption field, const QString& text, QStringView out) {
        if (!text.isEmpty() && !encoding.CanWrite(out))
            add(r.Names, TIssueCheck::TextNotEncodable, TransactionColumnCaption(field), text, encoding.Name());
    };
    const bool qbj = context == toQBJ;
    const QString accountName = T->AccountName();
    if (accountName.isEmpty()) add(r.Names, TIssueCheck::AccountNameMissing);
    if (context == toQBJIIF) {
        // The IIF writer cuts each level of the account: the books would
        // take it for another account.
        const QString iifName = T->Account() ? T->Account()->FinalAccountNameIIF() : QString();
        QString store;
        const QStringView iifWritten = IIFFieldText(TIIFField::Account, iifName, store);
        if (!CheckLevels(CleanIIFText(iifName, 0), kIIFLevelChars).TooLong.isEmpty())
            add(r.Names, TIssueCheck::AccountCutForIIF, iifName, iifWritten.toString());
        written(ccAccountName, iifName, iifWritten);
    }
    if (qbj) {
        // A QBJ file writes its texts whole.
        written(ccAccountName, accountName, accountName);
        written(ccAccountNumber, T->AccountID(), T->AccountID());
        const QString accountID = T->AccountID();
        if (accountID.isEmpty()) add(r.Names, TIssueCheck::AccountNumberMissing);
        const TLevelCheck names = CheckLevels(accountName, 31);
        const TLevelCheck numbers = CheckLevels(accountID, 7);
        if (names.Count != numbers.Count && names.Count > 0 && numbers.Count > 0) {
            add(r.Names, TIssueCheck::SubaccountLevels, QString::number(names.Count), QString::number(numbers.Count),
                accountName, accountID);
        } else {
            if (names.TooDeep()) add(r.Names, TIssueCheck::AccountNameTooDeep, accountName);
            if (numbers.TooDeep()) add(r.Names, TIssueCheck::AccountNumberTooDeep, accountID);
            for (const QString& level : names.TooLong) add(r.Names, TIssueCheck::AccountNameTooLong, level);
            for (const QString& level : numbers.TooLong) add(r.Names, TIssueCheck::AccountNumberTooLong, level);
        }
        const QString type = T->Account() ? T->Account()->FinalAccountRawTypeIIF() : QString();
        if (type.isEmpty())
            add(r.Type, TIssueCheck::AccountTypeMissing);
        else if (!IsKnownAccountType(type))
            add(r.Type, TIssueCheck::AccountTypeUnknown, type);
    }
    return r;
}

// True when the writers write `amount` below zero: they round it to cents
// (half away from zero, "0.00;-0.00"), and an amount that rounds to 0.00
// has no sign, so -0.004 is no negative amount.
bool WrittenBelowZero(double amount)
{
    return amount < 0 && rtl::RoundTo(amount, 2) < 0;
}

// Checks one line, the issues of its account given. What the reading of
// its row could not take comes first.
bool CheckLine(TConvertToContext context, const TParsedTransaction* T, const TAccountIssues& account,
               const TIssueSink& issues, const TOutputEncoding& encoding)
{
    bool found = false;
    const int row = T->Row();
    auto add = [&](TIssueCheck check, auto&&... values) {
        if (issues.Add(row, check, std::forward<decltype(values)>(values)...)) found = true;
    };
    auto addFound = [&](const TIssue& issue) {
        TIssue i = issue;
        i.Row = row;
        if (issues.AddIssue(i)) found = true;
    };
    const bool qbj = context == toQBJ;

    T->ForEachReadNote(addFound);

    const TDate d = T->Date();
    if (d == 0 || d < kFirstOf1900) add(TIssueCheck::DateLooksWrong);

    if (WrittenBelowZero(T->AmountOut())) add(TIssueCheck::DebitNegative);
    if (WrittenBelowZero(T->AmountIn())) add(TIssueCheck::CreditNegative);
    for (const TIssue& i : account.Names) addFound(i);
    if (T->Entry().size() > 11) add(TIssueCheck::EntryTooLong, T->Entry());
    for (const TIssue& i : account.Type) addFound(i);
    const TLevelCheck payee = CheckLevels(T->MappedPayee(), 41);
    if (payee.TooDeep()) add(TIssueCheck::NameTooDeep, T->MappedPayee());
    for (const QString& level : payee.TooLong) add(TIssueCheck::NameTooLong, level);
    if (qbj && !T->Payee().isEmpty()) {
        if (T->NameType().isEmpty())
            add(TIssueCheck::NameTypeMissing, T->Payee());
        else if (!IsAllowedNameType(T->NameType()))
            add(TIssueCheck::NameTypeInvalid, T->Payee());
    }
    if (encoding.Checked()) {
        // The texts of the line as the writer writes them: a QBJ file
        // whole, an IIF file cut (IIFFieldText), so that a character past
        // the cut is no "?".
        int slot = 0;
        QString store;
        auto written = [&](TColumnCaption field, TIIFField iif, const QString& text) {
            if (!text.isEmpty() &&
                !(qbj ? encoding.CanWriteField(slot, text, [](const QString& t) { return QStringView(t); })
                      : encoding.CanWriteField(slot, text,
                                               [&](const QString& t) { return IIFFieldText(iif, t, store); })))
                add(TIssueCheck::TextNotEncodable, TransactionColumnCaption(field), text, encoding.Name());
            ++slot;
        };
        written(ccEntry, TIIFField::Entry, T->Entry());
        written(ccPayee, TIIFField::Name, T->MappedPayee());
        written(ccClass, TIIFField::Class, qbj ? T->RawClass() : T->ClassTag());
        written(ccMemo, TIIFField::Memo, T->Memo());
    }
    return found;
}

// The issues of each account met, found once per check of a QBJ or IIF
// journal: its lines name a few accounts over and over. (For no output
// format and no encoding an account only needs a name, which is quicker
// to look at than to look up.) Accounts
// mostly share their issues: each set of issues is kept once, and each
// account points to its set, so that a chart of many accounts costs
// little more than its table.
class TAccountChecks {
public:
    // `lines`: the number of lines to check, an upper bound of the accounts.
    TAccountChecks(TConvertToContext context, std::size_t lines, const TOutputEncoding& encoding)
        : FContext(context), FEncoding(encoding),
          FLookUp(context == toQBJ || context == toQBJIIF || encoding.Checked())
    {
        if (FLookUp) FFound.Reserve(std::min(lines, std::size_t(ParsedAccounts().Count())));
    }
    const TAccountIssues& Of(const TParsedTransaction* T)
    {
        if (!FLookUp) {
            if (T->AccountName().isEmpty()) {
                if (FNoName.Names.empty()) FNoName = CheckAccount(FContext, T, FEncoding);
                return FNoName;
            }
            return FNone;
        }
        const TParsedAccount* a = T->Account();
        if (FLast && a == FLastAccount) return *FLast;
        bool added = !FNoAccount;
        const TAccountIssues*& issues = a ? FFound.Place(a, added) : FNoAccount;
        if (added) issues = &*FDistinct.insert(CheckAccount(FContext, T, FEncoding)).first;  // the sets' nodes stay put
        FLastAccount = a;
        FLast = issues;
        return *FLast;
    }

private:
    const TConvertToContext FContext;
    const TOutputEncoding& FEncoding;
    // Whether accounts are looked up: the checks of a QBJ or IIF file and
    // of an output encoding depend on more than a name.
    const bool FLookUp;
    const TAccountIssues FNone;
    TAccountIssues FNoName;  // without a look-up: an account without a name
    std::unordered_set<TAccountIssues, TAccountIssuesHash> FDistinct;
    TAccountTable<const TAccountIssues*> FFound;
    const TAccountIssues* FNoAccount = nullptr;  // of a line without an account
    const TParsedAccount* FLastAccount = nullptr;
    const TAccountIssues* FLast = nullptr;
};

}  // namespace

bool ValidateJournalLine(TConvertToContext context, const TParsedTransaction* T,
                         const TIssueSink& issues, int OutputEncoding)
{
    if (!T) return false;
    const TOutputEncoding encoding(OutputEncoding, issues);
    return CheckLine(context, T, CheckAccount(context, T, encoding), issues, encoding);
}

int ValidateJournal(TConvertToContext context, const TTransactionRefs& transactions,
                    QStringList* issues, uint8_t MinLevel, int OutputEncoding)
{
    if (issues) issues->clear();
    return ValidateJournal(context, transactions, ListSink(issues, MinLevel), OutputEncoding);
}

int ValidateJournal(TConvertToContext context, const TTransactionRefs& transactions,
                    const TIssueSink& issues, int OutputEncoding)
{
    int problems = 0;
    TCentsTotal debit;
    TCentsTotal credit;
    const QString* prevEntry = nullptr;
    TDate prevDate = 0;
    const TOutputEncoding encoding(OutputEncoding, issues);
    TAccountChecks accounts(context, transactions.size(), encoding);

    auto checkBalance = [&](const QString& entry) {
        const TCentsTotal::TDifference diff = TCentsTotal::Difference(credit, debit);
        if (diff.MoreThanOneCent() && issues.Add(0, TIssueCheck::EntryNotBalanced, entry, diff.Text()))
            ++problems;
    };

    for (std::size_t i = 0; i < transactions.size(); ++i) {
        PrefetchJournalLines(transactions, i);
        const TParsedTransaction* T = transactions[i];
        if (!T) continue;
        if (prevEntry) {
            const bool sameEntry = T->Entry() == *prevEntry;
            const bool sameDate = T->Date() == prevDate;
            if (sameEntry && !sameDate) {
                if (issues.Add(T->Row(), TIssueCheck::DatesDifferInEntry)) ++problems;
            }
            if (!sameEntry || !sameDate) {
                checkBalance(*prevEntry);
                debit.Clear();
                credit.Clear();
            }
        }
        debit.Add(T->AmountOut());
        credit.Add(T->AmountIn());
        if (CheckLine(context, T, accounts.Of(T), issues, encoding)) ++problems;
        prevEntry = &T->Entry();
        prevDate = T->Date();
        WorkDone(kWorkPerLine);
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

