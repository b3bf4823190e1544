// Journal order, journal validation and the QBJ journal writer.

// Texts joined with "+" are built in one allocation.
#define QT_USE_QSTRINGBUILDER

#include "formats/QBJParser.h"

#include "model/MatchHelper.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string_view>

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

void SortJournalLines(TTransactionRefs& lines)
{
    if (InJournalOrder(lines)) return;
    const std::size_t n = lines.size();
    std::vector<TJournalKey> keys;
    keys.reserve(n);
    TJournalKeyReader reader;
    for (std::size_t i = 0; i < n; ++i) {
        PrefetchJournalLines(lines, i);
        keys.push_back(reader.Key(lines[i], i));
    }
    std::sort(keys.begin(), keys.end(), [](const TJournalKey& a, const TJournalKey& b) {
        const int c = CompareKeys(a, b);
        return c != 0 ? c < 0 : a.Index < b.Index;
    });
    TTransactionRefs sorted;
    sorted.reserve(n);
    for (const TJournalKey& k : keys) sorted.push_back(lines[k.Index]);
    lines.swap(sorted);
}

// ====================================================================
// Validation

namespace {

constexpr uint8_t kWarning = 5;
constexpr uint8_t kCritical = 10;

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

bool ValidateJournalLine(TConvertToContext context, const TParsedTransaction* T,
                         QStringList* issues, uint8_t MinLevel)
{
    if (!T) return false;
    bool found = false;
    const int row = T->Row();
    auto add = [&](uint8_t level, const QString& text) {
        AddIssue(issues, row, level, text);
        found = true;
    };
    const bool qbj = context == toQBJ;

    if (MinLevel <= kWarning) {
        const TDate d = T->Date();
        if (d == 0 || d < kFirstOf1900) add(kWarning, QStringLiteral("Date does not look correct"));
    }
    if (MinLevel > kCritical) return found;

    if (T->AmountOut() < 0) add(kCritical, QStringLiteral("Debit amount cannot be negative."));
    if (T->AmountIn() < 0) add(kCritical, QStringLiteral("Credit amount cannot be negative."));
    const QString accountName = T->AccountName();
    if (accountName.isEmpty()) add(kCritical, QStringLiteral("Account Name is missing"));
    if (qbj) {
        const QString accountID = T->AccountID();
        if (accountID.isEmpty()) add(kCritical, QStringLiteral("Account Number is missing"));
        const TLevelCheck names = CheckLevels(accountName, 31);
        const TLevelCheck numbers = CheckLevels(accountID, 7);
        if (names.Count != numbers.Count && names.Count > 0 && numbers.Count > 0) {
            add(kCritical, QStringLiteral("Subaccount level (") + QString::number(names.Count) +
                               QStringLiteral(" vs ") + QString::number(numbers.Count) +
                               QStringLiteral(") for the account name (") + accountName +
                               QStringLiteral(") and the account number (") + accountID +
                               QStringLiteral(") do not match. "));
        } else {
            if (names.TooDeep())
                add(kCritical, QStringLiteral("Account Name (") + accountName +
                                   QStringLiteral(") cannot have more than 100 levels"));
            if (numbers.TooDeep())
                add(kCritical, QStringLiteral("Account Number (") + accountID +
                                   QStringLiteral(") cannot have more than 100 levels"));
            for (const QString& level : names.TooLong)
                add(kCritical, QStringLiteral("Account Name (") + level +
                                   QStringLiteral(") cannot be longer than 31 characters"));
            for (const QString& level : numbers.TooLong)
                add(kCritical, QStringLiteral("Account Number (") + level +
                                   QStringLiteral(") cannot be longer than 7 characters"));
        }
    }
    if (T->Entry().size() > 11)
        add(kCritical, QStringLiteral("Entry number (") + T->Entry() +
                           QStringLiteral(") cannot be longer than 11 characters"));
    if (qbj) {
        const QString type = T->Account() ? T->Account()->FinalAccountRawTypeIIF() : QString();
        if (type.isEmpty())
            add(kCritical, QStringLiteral("Account Type (Bank, Income, Expense, etc.) is missing"));
        else if (!IsKnownAccountType(type))
            add(kCritical, QStringLiteral("Account Type ") + Quoted(type) +
                               QStringLiteral(" is not recognized"));
    }
    const TLevelCheck payee = CheckLevels(T->MappedPayee(), 41);
    if (payee.TooDeep())
        add(kCritical, QStringLiteral("Name (") + T->MappedPayee() +
                           QStringLiteral(") cannot have more than 100 levels"));
    for (const QString& level : payee.TooLong)
        add(kCritical, QStringLiteral("Name (") + level +
                           QStringLiteral(") cannot be longer than 41 characters"));
    if (qbj && !T->Payee().isEmpty()) {
        if (T->NameType().isEmpty())
            add(kCritical, QStringLiteral("Name Type for ") + Quoted(T->Payee()) +
                               QStringLiteral(" is missing (is it Vendor, Customer, Employee, Other?)"));
        else if (!IsAllowedNameType(T->NameType()))
            add(kCritical, QStringLiteral("Invalid Name Type for ") + Quoted(T->Payee()) +
                               QStringLiteral(" (allowed types are Vendor, Customer, Employee, Other)"));
    }
    return found;
}

int ValidateJournal(TConvertToContext context, const TTransactionRefs& transactions,
                    QStringList* issues, uint8_t MinLevel)
{
    if (issues) issues->clear();
    if (MinLevel > kCritical) return 0;

    int problems = 0;
    qint64 debit = 0;
    qint64 credit = 0;
    const QString* prevEntry = nullptr;
    TDate prevDate = 0;

    auto checkBalance = [&](const QString& entry) {
        // Saturated totals stay far from the ends of the range, so the
        // difference cannot overflow.
        const qint64 diff = credit - debit;
        if (diff > 1 || diff < -1) {
            AddIssue(issues, 0, kCritical,
                     QStringLiteral("Entry #") + entry + QStringLiteral(" is not balanced (diff:") +
                         rtl::FormatFloat(QStringLiteral(",0.00;-,0.00"), double(diff) / 100.0) +
                         u')');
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
                AddIssue(issues, T->Row(), kCritical,
                         QStringLiteral("Dates must be the same within an entry."));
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
        if (ValidateJournalLine(context, T, issues, MinLevel)) ++problems;
        prevEntry = &T->Entry();
        prevDate = T->Date();
    }
    if (prevEntry) checkBalance(*prevEntry);
    return problems;
}

bool JournalIsValid(TConvertToContext context, const TTransactionRefs& transactions,
                    uint8_t MinLevel)
{
    return ValidateJournal(context, transactions, nullptr, MinLevel) == 0;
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

// ====================================================================
// QBJ writer: list entities

TParsedName::TParsedName(int Prefix, int Count, const QString& aName)
    : FPrefix(Prefix), FName(aName)
{
    FListID = QString::number(qint64(Count) + qint64(Prefix) * 1000000 + 1) + u'-' +
              QString::number(CurrentTickCount());
}

void TParsedName::SetName(const QString& v)
{
    FName = rtl::Trim(v);
    const qsizetype p = FName.indexOf(u' ');
    if (p < 0) {
        FFirstName = v;
        FLastName.clear();
    } else {
        FFirstName = FName.left(p);
        FLastName = FName.mid(p + 1);
    }
}

QString EscapeXML(const QString& s)
{
    auto special = [](char16_t c) {
        return c == u'&' || c == u'<' || c == u'>' || c < 0x20 || c >= 0xD800;
    };
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && !special(s.at(i).unicode())) ++i;
    if (i == n) return s;

    QString r;
    r.reserve(n + 16);
    r.append(QStringView(s).left(i));
    for (; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        switch (c) {
        case u'&': r.append(QLatin1String("&amp;")); continue;
        case u'<': r.append(QLatin1String("&lt;")); continue;
        case u'>': r.append(QLatin1String("&gt;")); continue;
        case u'\t':
        case u'\n':
        case u'\r': r.append(QChar(c)); continue;
        default: break;
        }
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
            r.append(u' ');
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
                r.append(QChar(c));
                r.append(s.at(++i));
            } else {
                r.append(u' ');
            }
        } else if (QChar::isLowSurrogate(c)) {
            r.append(u' ');
        } else {
            r.append(QChar(c));
        }
    }
    return r;
}

// ====================================================================
// QBJ writer: hierarchies

QString TQBJParser::FullAccountName(const TQBJAccount* A)
{
    QStringList parts;
    for (const TQBJAccount* a = A; a; a = a->ParentAccount) parts.prepend(a->AccountName);
    return parts.join(u':');
}

QString TQBJParser::FullParsedName(const TParsedName* P)
{
    QStringList parts;
    for (const TParsedName* p = P; p; p = p->ParentName()) parts.prepend(p->Name());
    return parts.join(u':');
}

namespace {

// The ":" before the last level of a path: the last ":" when the path has
// at most MaxPathLevels levels, else the one after level MaxPathLevels - 1,
// so that a path of thousands of levels makes at most MaxPathLevels items
// (and each item's parent chain and full name stay bounded). -1 when the
// path has one level.
qsizetype LastLevelColon(const QString& path)
{
    qsizetype colon = -1;
    int seen = 0;
    for (qsizetype i = path.indexOf(u':'); i >= 0 && seen < MaxPathLevels - 1; i = path.indexOf(u':', i + 1)) {
        colon = i;
        ++seen;
    }
    return colon;
}

}  // namespace

void TQBJParser::ProcessAccountList(TQBJAccountList& AccList)
{
    // Each entry is followed by the parents made for it, in the order they
    // are made, so a made parent is split right after its child.
    const std::vector<std::pair<QString, TQBJAccount*>> original = AccList.Items();
    std::vector<std::pair<QString, TQBJAccount*>> ordered;
    ordered.reserve(original.size());
    const qint64 listBase = qint64(ParsedAccounts().Count()) + 10000000;
    qint64 made = 0;

    for (const auto& entry : original) {
        ordered.push_back(entry);
        TQBJAccount* cur = entry.second;
        while (cur) {
            QString parentNumber;
            const qsizetype p = LastLevelColon(cur->AccountID);
            if (p >= 0) {
                parentNumber = cur->AccountID.left(p);
                cur->AccountID = cur->AccountID.mid(p + 1);
            }
            const qsizetype q = LastLevelColon(cur->AccountName);
            if (q < 0) break;
            const QString parentName = cur->AccountName.left(q);
            cur->AccountName = cur->AccountName.mid(q + 1);
            const QString key = parentName + u'#' + parentNumber;
            const int found = AccList.IndexOf(key);
            if (found >= 0) {
                cur->ParentAccount = AccList.Objects(found);
                break;
            }
            auto* parent = new TQBJAccount;
            parent->AccountName = parentName;
            parent->AccountID = parentNumber;
            parent->AccountRawType = cur->AccountRawType;
            parent->ListID = QString::number(listBase + ++made) + u'-' +
                             QString::number(CurrentTickCount());
            AccList.AddObject(key, parent);
            ordered.emplace_back(key, parent);
            cur->ParentAccount = parent;
            cur = parent;
        }
    }
    AccList.Reorder(std::move(ordered));
}

void TQBJParser::ProcessNameList(TParsedNameList& NameList, TParsedNameList& EntityList, int prefix)
{
    const std::vector<std::pair<QString, TParsedName*>> original = NameList.Items();
    std::vector<std::pair<QString, TParsedName*>> ordered;
    ordered.reserve(original.size());

    for (const auto& entry : original) {
        ordered.push_back(entry);
        TParsedName* cur = entry.second;
        while (cur) {
            const qsizetype q = LastLevelColon(cur->Name());
            if (q < 0) break;
            const QString rest = cur->Name().left(q);
            cur->SetName(cur->Name().mid(q + 1));
            const int found = EntityList.IndexOf(rest);
            if (found >= 0) {
                cur->SetParentName(EntityList.Objects(found));
                break;
            }
            auto* parent = new TParsedName(prefix, EntityList.Count(), rest);
            // Added to the entity list at once so that later children find
            // it; Reorder below places it right after its child.
            EntityList.AddObject(rest, parent);
            ordered.emplace_back(rest, parent);
            cur->SetParentName(parent);
            cur = parent;
        }
    }
    NameList.Reorder(std::move(ordered));
}

namespace {

void AppendDependency(QString& dependencies, const QString& ownID, QStringList ancestorIDs)
{
    dependencies += QStringLiteral("<ParentRefDependency><ListIDInRequest>") + ownID +
                    QStringLiteral("</ListIDInRequest>");
    for (const QString& id : ancestorIDs)
        dependencies += QStringLiteral("<listIDDependency>") + id + QStringLiteral("</listIDDependency>");
    dependencies += QStringLiteral("</ParentRefDependency>");
}

void AppendParentRef(QStringList& lines, const QString& parentID, const QString& parentFullName)
{
    lines << QStringLiteral("<ParentRef>");
    lines << QStringLiteral("<ListID>") + parentID + QStringLiteral("</ListID>");
    lines << QStringLiteral("<FullName>") + EscapeXML(parentFullName) + QStringLiteral("</FullName>");
    lines << QStringLiteral("</ParentRef>");
}

}  // namespace

void TQBJParser::ParentRefName(QStringList& lines, const TParsedName* ParsedName,
                               QString& dependencies)
{
    if (!ParsedName || !ParsedName->ParentName()) return;
    const TParsedName* parent = ParsedName->ParentName();
    AppendParentRef(lines, parent->ListID(), FullParsedName(parent));
    QStringList ancestors;
    for (const TParsedName* p = parent; p; p = p->ParentName()) ancestors.prepend(p->ListID());
    AppendDependency(dependencies, ParsedName->ListID(), ancestors);
}

// ====================================================================
// QBJ writer: the file

namespace {

const QString kMsgSetOpen = QStringLiteral("<QBXMLMsgsRq onError=\"continueOnError\">");

QString RequestOpen(const QString& element, uint32_t id)
{
    return u'<' + element + QStringLiteral(" requestID=\"") + QString::number(id) +
           QStringLiteral("\">");
}

// Kind code of a name type: vendor, customer, employee, other name, or
// none of these.
int NameKind(const QString& nameType)
{
    static const QStringList vendor = TMatchHelper::PrepareKeywords(QStringLiteral("\"VENDOR\""));
    static const QStringList customer = TMatchHelper::PrepareKeywords(QStringLiteral("\"CUSTOMER\""));
    static const QStringList employee = TMatchHelper::PrepareKeywords(QStringLiteral("\"EMPLOYEE\""));
    static const QStringList other = TMatchHelper::PrepareKeywords(QStringLiteral("\"OTHER\""));
    if (TMatchHelper::MatchPrepared(nameType, vendor, false, true)) return qbjVendor;
    if (TMatchHelper::MatchPrepared(nameType, customer, false, true)) return qbjCustomer;
    if (TMatchHelper::MatchPrepared(nameType, employee, false, true)) return qbjEmployee;
    if (TMatchHelper::MatchPrepared(nameType, other, false, true)) return qbjOtherName;
    return qbjNoKind;
}

// Request and transaction numbers of one file: strictly increasing, so no
// two requests or entries share one, even within one millisecond. They
// follow the tick count whenever it is ahead.
class TRequestNumbers {
public:
    explicit TRequestNumbers(uint32_t start) : FLast(start) {}
    // The next number of a list request: one more than the last.
    uint32_t NextListRequest() { return ++FLast; }
    // The number of a journal entry: the tick count, or one more than the
    // last number when the tick count is not ahead of it.
    uint32_t NextEntry()
    {
        const uint32_t tick = CurrentTickCount();
        FLast = static_cast<int32_t>(tick - FLast) > 0 ? tick : FLast + 1;
        return FLast;
    }

private:
    uint32_t FLast;
};

// The list that receives the lines of the current block.
class TLineSink {
public:
    void Set(QStringList* lines) { FList = lines; }
    QStringList& List() { return *FList; }
    template <class S>
    TLineSink& operator<<(S&& line)
    {
        *FList << QString(std::forward<S>(line));
        return *this;
    }

private:
    QStringList* FList = nullptr;
};

// The text of one QBJ file, made block by block.
class TQBJBuilder {
public:
    TQBJBuilder(const TTransactionRefs& transactions, const QString& companyName,
                const QString& companyID)
        : FTransactions(transactions), FCompanyName(companyName), FCompanyID(companyID)
    {
        FDotSettings = rtl::Settings();
        FDotSettings.DecimalSeparator = u'.';
        FDotSettings.ThousandSeparator = u',';
    }

    // Appends the next lines of the file to `lines`: the list requests and
    // company settings at once, then journal entries until `lines` holds at
    // least `maxLines`; false once the file is complete.
    bool Next(QStringList& lines, qsizetype maxLines)
    {
        FLines.Set(&lines);
        if (!FStarted) {
            FStarted = true;
            WriteLists();
        }
        const std::size_t n = FTransactions.size();
        while (FPos < n && lines.size() < maxLines) {
            PrefetchJournalLines(FTransactions, FPos);
            WriteEntryLine(FTransactions[FPos++]);
        }
        if (FPos < n) return true;
        if (!FFinished) {
            FFinished = true;
            if (FOpen) CloseEntry();
            FLines << QStringLiteral("</SGJEChangeList>");
        }
        return false;
    }

private:
    void WriteLists()
    {
        Collect();
        TQBJParser::ProcessAccountList(FAccounts);
        FNumbers = TRequestNumbers(CurrentTickCount());
        TRequestNumbers& numbers = FNumbers;

        FLines << QStringLiteral("<SGJEChangeList>") << QStringLiteral("<AdditionalInfo>");
        WriteAccounts(numbers);
        TQBJParser::ProcessNameList(FClasses, FClasses, qbjClass);
        WriteClasses(numbers);
        WriteVendors(numbers);
        TQBJParser::ProcessNameList(FCustomers, FNames, qbjCustomer);
        WriteCustomers(numbers);
        WriteEmployees(numbers);
        WriteOtherNames(numbers);
        FLines << QStringLiteral("<ClientCanSelectGJE>true</ClientCanSelectGJE>");
        QString uuid = FCompanyID;
        if (uuid.isEmpty()) {
            uuid = rtl::NewGuidString();
            uuid.remove(u'{');
            uuid.remove(u'}');
        }
        FLines << QStringLiteral("<UUID>") + EscapeXML(uuid) + QStringLiteral("</UUID>");
        FLines << QStringLiteral("<CompanyName>") +
                      EscapeXML(FCompanyName.isEmpty() ? QStringLiteral("Company1") : FCompanyName) +
                      QStringLiteral("</CompanyName>");
        FLines << QStringLiteral("</AdditionalInfo>");
        FLines << QStringLiteral("<ParentRefDependencies>") + FDependencies +
                      QStringLiteral("</ParentRefDependencies>");
    }

    TParsedNameList* KindList(int kind)
    {
        switch (kind) {
        case qbjVendor: return &FVendors;
        case qbjCustomer: return &FCustomers;
        case qbjEmployee: return &FEmployees;
        case qbjOtherName: return &FOtherNames;
        default: return nullptr;
        }
    }

    void Collect()
    {
        QSet<const TParsedAccount*> seenAccounts;
        bool seenNoAccount = false;
        QString lastPayee;  // the lines of one name often follow each other
        QString lastClass;
        for (const TParsedTransaction* T : FTransactions) {
            if (!T) continue;
            TParsedAccount* acc = T->Account();
            const bool seen = acc ? seenAccounts.contains(acc) : seenNoAccount;
            if (!seen) {
                if (acc) seenAccounts.insert(acc);
                else seenNoAccount = true;
                const QString key = T->AccountName() + u'#' + T->AccountID();
                if (FAccounts.IndexOf(key) < 0) {
                    TQBJAccount* a = nullptr;
                    if (acc) {
                        a = new TQBJAccount;
                        a->Source = acc;
                        a->AccountName = acc->AccountName();
                        a->AccountID = acc->AccountID();
                        a->AccountRawType = acc->AccountRawType();
                        a->ListID = acc->ListID();
                        FAccountOf.insert(acc, a);
                    }
                    FAccounts.AddObject(key, a);
                }
            }

            const QString& payee = T->MappedPayee();
            if (!payee.isEmpty() && payee != lastPayee && FNames.IndexOf(payee) < 0) {
                // A name is listed once, under the kind of its first line.
                const int kind = NameKind(T->NameType());
                auto* e = new TParsedName(kind, FNames.Count(), payee);
                e->SetNameType(T->NameType());
                FNames.AddObject(payee, e);
                if (TParsedNameList* list = KindList(kind)) list->AddObject(payee, e);
            }
            lastPayee = payee;

            const QString& cls = T->RawClass();
            if (!cls.isEmpty() && cls != lastClass && FClasses.IndexOf(cls) < 0)
                FClasses.AddObject(cls, new TParsedName(qbjClass, FClasses.Count(), cls));
            lastClass = cls;
        }
    }

    const QString& AccountFullName(const TQBJAccount* a)
    {
        auto it = FAccountFullNames.find(a);
        if (it == FAccountFullNames.end())
            it = FAccountFullNames.insert(a, TQBJParser::FullAccountName(a));
        return it.value();
    }

    const QString& EntityFullName(const TParsedName* p)
    {
        auto it = FEntityFullNames.find(p);
        if (it == FEntityFullNames.end())
            it = FEntityFullNames.insert(p, TQBJParser::FullParsedName(p));
        return it.value();
    }

    void OpenRequest(const QString& request, uint32_t id)
    {
        FLines << QStringLiteral("<QBXML>") << kMsgSetOpen << RequestOpen(request, id);
    }

    void WriteAccounts(TRequestNumbers& numbers)
    {
        for (int i = 0; i < FAccounts.Count(); ++i) {
            const TQBJAccount* a = FAccounts.Objects(i);
            if (!a) continue;
            const QString number = a->AccountID.isEmpty() ? QString::number(10000 + i)
                                                          : EscapeXML(a->AccountID);
            OpenRequest(QStringLiteral("AccountAddRq"), numbers.NextListRequest());
            FLines << QStringLiteral("<AccountAdd>") << QStringLiteral("<AFXInfo>")
                   << QStringLiteral("<ListID>") + a->ListID + QStringLiteral("</ListID>")
                   << QStringLiteral("<AccountNumber>") + number + QStringLiteral("</AccountNumber>")
                   << QStringLiteral("</AFXInfo>")
                   << QStringLiteral("<Name>") + EscapeXML(a->AccountName) + QStringLiteral("</Name>")
                   << QStringLiteral("<IsActive>true</IsActive>");
            if (const TQBJAccount* parent = a->ParentAccount) {
                AppendParentRef(FLines.List(), parent->ListID, AccountFullName(parent));
                QStringList ancestors;
                for (const TQBJAccount* p = parent; p; p = p->ParentAccount) ancestors.prepend(p->ListID);
                AppendDependency(FDependencies, a->ListID, ancestors);
            }
            FLines << QStringLiteral("<AccountType>") + QBJAccountType(a->AccountRawType, QString()) +
                          QStringLiteral("</AccountType>")
                   << QStringLiteral("<AccountNumber>") + number + QStringLiteral("</AccountNumber>")
                   << QStringLiteral("</AccountAdd>") << QStringLiteral("</AccountAddRq>")
                   << QStringLiteral("</QBXMLMsgsRq>") << QStringLiteral("</QBXML>");
        }
    }

    void WriteListIDAndName(const TParsedName* e)
    {
        FLines << QStringLiteral("<AFXInfo>")
               << QStringLiteral("<ListID>") + e->ListID() + QStringLiteral("</ListID>")
               << QStringLiteral("</AFXInfo>")
               << QStringLiteral("<Name>") + EscapeXML(e->Name()) + QStringLiteral("</Name>");
    }

    void WriteClasses(TRequestNumbers& numbers)
    {
        for (int i = 0; i < FClasses.Count(); ++i) {
            const TParsedName* e = FClasses.Objects(i);
            OpenRequest(QStringLiteral("ClassAddRq"), numbers.NextListRequest());
            FLines << QStringLiteral("<ClassAdd>");
            WriteListIDAndName(e);
            FLines << QStringLiteral("<IsActive>true</IsActive>");
            TQBJParser::ParentRefName(FLines.List(), e, FDependencies);
            FLines << QStringLiteral("</ClassAdd>")
                   << QStringLiteral("</ClassAddRq></QBXMLMsgsRq></QBXML>");
        }
    }

    void WriteVendors(TRequestNumbers& numbers)
    {
        for (int i = 0; i < FVendors.Count(); ++i) {
            const TParsedName* e = FVendors.Objects(i);
            OpenRequest(QStringLiteral("VendorAddRq"), numbers.NextListRequest());
            FLines << QStringLiteral("<VendorAdd>");
            WriteListIDAndName(e);
            FLines << QStringLiteral("<IsVendorEligibleFor1099>false</IsVendorEligibleFor1099>")
                   << QStringLiteral("</VendorAdd>")
                   << QStringLiteral("</VendorAddRq></QBXMLMsgsRq></QBXML>");
        }
    }

    void WriteCustomers(TRequestNumbers& numbers)
    {
        for (int i = 0; i < FCustomers.Count(); ++i) {
            const TParsedName* e = FCustomers.Objects(i);
            OpenRequest(QStringLiteral("CustomerAddRq"), numbers.NextListRequest());
            FLines << QStringLiteral("<CustomerAdd>");
            WriteListIDAndName(e);
            FLines << QStringLiteral("<IsActive>true</IsActive>");
            TQBJParser::ParentRefName(FLines.List(), e, FDependencies);
            FLines << QStringLiteral("</CustomerAdd>") << QStringLiteral("</CustomerAddRq>")
                   << QStringLiteral("</QBXMLMsgsRq>") << QStringLiteral("</QBXML>");
        }
    }

    void WriteEmployees(TRequestNumbers& numbers)
    {
        for (int i = 0; i < FEmployees.Count(); ++i) {
            const TParsedName* e = FEmployees.Objects(i);
            OpenRequest(QStringLiteral("EmployeeAddRq"), numbers.NextListRequest());
            FLines << QStringLiteral("<EmployeeAdd>") << QStringLiteral("<AFXInfo>")
                   << QStringLiteral("<ListID>") + e->ListID() + QStringLiteral("</ListID>")
                   << QStringLiteral("<Name>") + EscapeXML(e->Name()) + QStringLiteral("</Name>")
                   << QStringLiteral("</AFXInfo>") << QStringLiteral("</EmployeeAdd>")
                   << QStringLiteral("</EmployeeAddRq>") << QStringLiteral("</QBXMLMsgsRq>")
                   << QStringLiteral("</QBXML>");
        }
    }

    void WriteOtherNames(TRequestNumbers& numbers)
    {
        for (int i = 0; i < FOtherNames.Count(); ++i) {
            const TParsedName* e = FOtherNames.Objects(i);
            OpenRequest(QStringLiteral("OtherNameAddRq"), numbers.NextListRequest());
            FLines << QStringLiteral("<OtherNameAdd>");
            WriteListIDAndName(e);
            FLines << QStringLiteral("</OtherNameAdd>") << QStringLiteral("</OtherNameAddRq>")
                   << QStringLiteral("</QBXMLMsgsRq>") << QStringLiteral("</QBXML>");
        }
    }

    void CloseEntry()
    {
        FLines << QStringLiteral("</JournalEntryAdd>") << QStringLiteral("</JournalEntryAddRq>")
               << QStringLiteral("</QBXMLMsgsRq>") << QStringLiteral("</QBXML>");
    }

    // The date as text by pattern, remembering the last one (the lines of
    // a journal come in runs of one date).
    struct TDateText {
        explicit TDateText(const QString& pattern) : Pattern(pattern) {}
        QString Pattern;
        bool Valid = false;
        TDate Date = 0;
        QString Text;
        const QString& Of(TDate d)
        {
            if (!Valid || d != Date) {
                Text = rtl::FormatDateTime(Pattern, d);
                Date = d;
                Valid = true;
            }
            return Text;
        }
    };

    // The entity of `key` in `list`, remembering the last one asked for.
    static const TParsedName* FindName(const TParsedNameList& list, const QString& key, QString& lastKey,
                                       const TParsedName*& lastEntity)
    {
        if (lastEntity && key == lastKey) return lastEntity;
        lastKey = key;
        lastEntity = list.Find(key);
        return lastEntity;
    }

    // Writes one journal line, opening a new entry (and closing the open
    // one) when its entry text or date differs from the last written line's.
    // Lines with a zero amount are left out.
    void WriteEntryLine(const TParsedTransaction* T)
    {
        if (!T) return;
        const double amount = T->Amount();
        if (amount == 0) return;
        const QString text = T->Entry().isEmpty() ? FRefDate.Of(T->Date()) : T->Entry();
        if (!FOpen || text != FPrevText || T->Date() != FPrevDate) {
            if (FOpen) CloseEntry();
            const uint32_t id = FNumbers.NextEntry();
            FStamp = QString::number(id);
            FLines << QStringLiteral("<QBXML>") + kMsgSetOpen
                   << RequestOpen(QStringLiteral("JournalEntryAddRq"), id)
                   << QStringLiteral("<JournalEntryAdd><AFXInfo><TxnID>") + EscapeXML(text) + u'-' + FStamp +
                          QStringLiteral("</TxnID></AFXInfo>")
                   << QStringLiteral("<TxnDate>") + FTxnDate.Of(T->Date()) + QStringLiteral("</TxnDate>")
                   << QStringLiteral("<RefNumber>") + EscapeXML(text) + QStringLiteral("</RefNumber>")
                   << QStringLiteral("<IsAdjustment>") +
                          (T->IsAdjustment() ? QStringLiteral("true") : QStringLiteral("false")) +
                          QStringLiteral("</IsAdjustment>");
            FOpen = true;
            FPrevText = text;
            FPrevDate = T->Date();
        }
        const bool debit = amount < 0;
        FLines << (debit ? QStringLiteral("<JournalDebitLine>") : QStringLiteral("<JournalCreditLine>"));
        FLines << QStringLiteral("<AFXInfo><TxnLineID>") + QString::number(T->Row()) + u'-' + FStamp +
                      QStringLiteral("</TxnLineID></AFXInfo>");
        QString listID;
        QString fullName;
        if (TParsedAccount* acc = T->Account()) {
            if (const TQBJAccount* a = FAccountOf.value(acc, nullptr)) {
                listID = a->ListID;
                fullName = AccountFullName(a);
            } else {
                // Another account under the same name and number: it has no
                // request of its own and stays as it is.
                listID = acc->ListID();
                fullName = acc->AccountName();
            }
        }
        FLines << QStringLiteral("<AccountRef><ListID>") + listID + QStringLiteral("</ListID><FullName>") +
                      EscapeXML(fullName) + QStringLiteral("</FullName></AccountRef>");
        FLines << QStringLiteral("<Amount>") +
                      rtl::FormatFloat(QStringLiteral("0.00;-0.00"), std::fabs(amount), FDotSettings) +
                      QStringLiteral("</Amount>");
        if (!T->Memo().isEmpty())
            FLines << QStringLiteral("<Memo>") + EscapeXML(T->Memo()) + QStringLiteral("</Memo>");
        if (!T->MappedPayee().isEmpty()) {
            if (const TParsedName* e = FindName(FNames, T->MappedPayee(), FLastPayee, FLastPayeeEntity))
                FLines << QStringLiteral("<EntityRef><ListID>") + e->ListID() +
                              QStringLiteral("</ListID><FullName>") + EscapeXML(EntityFullName(e)) +
                              QStringLiteral("</FullName></EntityRef>");
        }
        if (!T->RawClass().isEmpty()) {
            if (const TParsedName* c = FindName(FClasses, T->RawClass(), FLastClass, FLastClassEntity))
                FLines << QStringLiteral("<ClassRef><ListID>") + c->ListID() +
                              QStringLiteral("</ListID><FullName>") + EscapeXML(EntityFullName(c)) +
                              QStringLiteral("</FullName></ClassRef>");
        }
        FLines << (debit ? QStringLiteral("</JournalDebitLine>") : QStringLiteral("</JournalCreditLine>"));
    }

    const TTransactionRefs& FTransactions;
    const QString FCompanyName;
    const QString FCompanyID;
    TLineSink FLines;
    rtl::FormatSettings FDotSettings;
    TRequestNumbers FNumbers{0};
    bool FStarted = false;
    bool FFinished = false;
    std::size_t FPos = 0;
    // the journal entry being written
    bool FOpen = false;
    QString FPrevText;
    TDate FPrevDate = 0;
    QString FStamp;
    TDateText FRefDate{QStringLiteral("yyyymmdd")};
    TDateText FTxnDate{QStringLiteral("yyyy\"-\"mm\"-\"dd")};
    QString FLastPayee;
    const TParsedName* FLastPayeeEntity = nullptr;
    QString FLastClass;
    const TParsedName* FLastClassEntity = nullptr;
    TQBJAccountList FAccounts{true};
    QHash<const TParsedAccount*, TQBJAccount*> FAccountOf;
    TParsedNameList FNames{true};
    TParsedNameList FVendors{false};
    TParsedNameList FCustomers{false};
    TParsedNameList FEmployees{false};
    TParsedNameList FOtherNames{false};
    TParsedNameList FClasses{true};
    QString FDependencies;
    QHash<const TQBJAccount*, QString> FAccountFullNames;
    QHash<const TParsedName*, QString> FEntityFullNames;
};

}  // namespace

bool CreateQBJ(const TTransactionRefs& transactions, QStringList& lines,
               const QString& companyName, const QString& companyID)
{
    TQBJBuilder(transactions, companyName, companyID).Next(lines, std::numeric_limits<qsizetype>::max());
    return true;
}

// ====================================================================
// Writing journal files

bool WriteJournalFilesPerSource(const TTransactionRefs& transactions, const QStringList& ParsedFiles,
                                const QString& extension, const TJournalFileWriter& write,
                                QString& ErrorMessage)
{
    bool ok = true;
    auto report = [&](const QString& message) {
        ok = false;
        if (!ErrorMessage.isEmpty()) ErrorMessage += u'\n';
        ErrorMessage += message;
    };

    QSet<QString> taken;  // output files of this call
    TTransactionRefs group;
    const std::size_t n = transactions.size();
    std::size_t i = 0;
    while (i < n) {
        const int index = transactions[i] ? transactions[i]->ParsedFileIndex() : -1;
        std::size_t j = i;
        group.clear();
        while (j < n && (transactions[j] ? transactions[j]->ParsedFileIndex() : -1) == index)
            group.push_back(transactions[j++]);
        i = j;

        if (index < 0 || index >= ParsedFiles.size()) {
            report(QStringLiteral("%1 lines without a known source file were not written.")
                       .arg(group.size()));
            continue;
        }
        const QString name = rtl::ChangeFileExt(ParsedFiles[index], extension);
        const QString canonical = QFileInfo(name).absoluteFilePath();
        if (taken.contains(canonical)) {
            report(name + QStringLiteral(" was not written for ") + ParsedFiles[index] +
                   QStringLiteral(": another source file already gave that output file."));
            continue;
        }
        taken.insert(canonical);
        QString message;
        if (!write(name, group, message))
            report(message.isEmpty() ? SCannotSaveToThisFile + QStringLiteral(": ") + name : message);
    }
    return ok;
}

bool CreateQBJFile(const QString& filename, const TTransactionRefs& transactions,
                   const QString& companyName, const QString& companyID, uint8_t encoding,
                   bool ParsedMultipleFilesSeparately, const QStringList& ParsedFiles,
                   QString& ErrorMessage)
{
    auto write = [&](const QString& name, const TTransactionRefs& group, QString& message) {
        // Handed to the file writer 64K lines at a time: a long journal is
        // never held as one list.
        TQBJBuilder text(group, companyName, companyID);
        return TFileHelper::WriteToFile(
            name, [&](QStringList& block) { return text.Next(block, 65536); }, encoding, message);
    };
    if (ParsedMultipleFilesSeparately)
        return WriteJournalFilesPerSource(transactions, ParsedFiles, QStringLiteral(".QBJ"), write,
                                          ErrorMessage);
    return write(filename, transactions, ErrorMessage);
}
