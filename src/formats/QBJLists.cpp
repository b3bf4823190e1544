// The QBJ writer's lists: the list entities, the keys of the keyed lists
// and the account and name hierarchies (see QBJParser.h).

#include "formats/QBJParser.h"
#include "formats/QBJTextSink.h"

#include "model/rtl.h"
#include "model/rtl_memory.h"

#include <QHashSeed>

#include <charconv>
#include <iterator>
#include <string>

// ====================================================================
// QBJ writer: list entities

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

}  // namespace

uint32_t QBJFoldedHash(QStringView key, bool& ascii)
{
    const char16_t* p = key.utf16();
    const qsizetype n = key.size();
    unsigned high = 0;  // unsigned, so that the scan is widened
    for (qsizetype i = 0; i < n; ++i) high |= p[i];
    ascii = high < 0x80;
    const size_t seed = QHashSeed::globalSeed();
    char16_t folded[256];
    if (!ascii || n > qsizetype(std::size(folded))) return uint32_t(qHash(rtl::CaseFolded(key.toString()), seed));
    for (qsizetype i = 0; i < n; ++i) folded[i] = AsciiLower(p[i]);
    return uint32_t(qHash(QStringView(folded, n), seed));
}

bool QBJSameFolded(QStringView a, QStringView b)
{
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    if (a.size() == b.size()) {
        // Alike up to the first character past ASCII, if any.
        qsizetype i = 0;
        for (; i < a.size() && (x[i] | y[i]) < 0x80; ++i)
            if (AsciiLower(x[i]) != AsciiLower(y[i])) return false;
        if (i == a.size()) return true;
    } else {
        unsigned high = 0;
        for (qsizetype i = 0; i < a.size(); ++i) high |= x[i];
        for (qsizetype i = 0; i < b.size(); ++i) high |= y[i];
        if (high < 0x80) return false;
    }
    return rtl::CaseFolded(a.toString()) == rtl::CaseFolded(b.toString());
}

namespace {

// "<number>-<tick count>": the list ID of an item that the file itself
// makes, in one allocation.
QString MadeListID(qint64 number)
{
    char digits[48];
    char* end = std::to_chars(digits, digits + 24, number).ptr;
    *end++ = '-';
    end = std::to_chars(end, digits + sizeof digits, CurrentTickCount()).ptr;
    return QString::fromLatin1(digits, end - digits);
}

}  // namespace

TParsedName::TParsedName(int Prefix, int Count, const QString& aName)
    : FPrefix(Prefix), FName(aName), FListID(MadeListID(qint64(Count) + qint64(Prefix) * 1000000 + 1))
{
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
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && !qbjtext::NeedsXMLEscape(s.at(i).unicode())) ++i;
    if (i == n) return s;
    std::u16string r;
    r.reserve(std::size_t(n) + 16);
    qbjtext::EscapeXMLTo(s, [&r](const char16_t* p, std::size_t k) { r.append(p, k); });
    return QString(reinterpret_cast<const QChar*>(r.data()), qsizetype(r.size()));
}

// ====================================================================
// QBJ writer: hierarchies

namespace {

// The ":" before the last level of a path: the last ":" when the path has
// at most MaxPathLevels levels, else the one after level MaxPathLevels - 1,
// so that a path of thousands of levels makes at most MaxPathLevels items
// (and each item's parent chain and full name stay bounded). -1 when the
// path has one level.
qsizetype LastLevelColon(QStringView path)
{
    const char16_t* p = path.utf16();
    qsizetype colon = -1;
    int seen = 0;
    for (qsizetype i = 0; i < path.size() && seen < MaxPathLevels - 1; ++i) {
        if (p[i] == u':') {
            colon = i;
            ++seen;
        }
    }
    return colon;
}

}  // namespace

void TQBJParser::ProcessAccountList(TQBJAccountList& AccList)
{
    // Each entry is followed by the parents made for it, in the order they
    // are made, so a made parent is split right after its child.
    const int count = AccList.Count();
    // Room for a parent of each, so that the list grows at once.
    std::vector<int> order;
    order.reserve(2 * std::size_t(count));
    AccList.Reserve(2 * count);
    const qint64 listBase = qint64(ParsedAccounts().Count()) + 10000000;
    qint64 madeCount = 0;
    // "parent name#parent number" of the parent asked for, made in place
    // (a parent found, the common case, costs no new text).
    QString key;
    // The full name and number being split: the account's own texts, then
    // those of the parent just made, read from its key.
    QString path;
    QStringView name;
    QStringView number;

    for (int i = 0; i < count; ++i) {
        if ((i & 4095) == 0) rtl::AdviseHeapGrowth();
        // The accounts a little ahead, then their names, are asked for
        // before they are read.
        if (i + 8 < count) __builtin_prefetch(AccList.Objects(i + 8));
        if (i + 4 < count) __builtin_prefetch(AccList.Objects(i + 4)->AccountName.constData());
        order.push_back(i);
        TQBJAccount* cur = AccList.Objects(i);
        bool made = false;  // cur is a parent made here: its texts are set once split
        name = cur->AccountName;
        number = cur->AccountID;
        while (cur) {
            const qsizetype p = LastLevelColon(number);
            const qsizetype q = LastLevelColon(name);
            key.resize(0);
            if (q >= 0) {
                key.append(name.left(q)).append(u'#');
                if (p >= 0) key.append(number.left(p));
            }
            if (p >= 0 || made) cur->AccountID = number.mid(p + 1).toString();
            if (q < 0) {
                if (made) cur->AccountName = name.toString();
                break;
            }
            cur->AccountName = name.mid(q + 1).toString();
            bool added = false;
            const int at = AccList.FindOrAdd(
                key,
                [&] {
                    auto* parent = new TQBJAccount;
                    parent->AccountRawType = cur->AccountRawType;
                    parent->ListID = MadeListID(listBase + ++madeCount);
                    return parent;
                },
                &added);
            cur->ParentAccount = AccList.Objects(at);
            if (!added) break;
            order.push_back(at);
            cur = cur->ParentAccount;
            made = true;
            path = key;  // kept by the list too
            name = QStringView(path).left(q);
            number = p >= 0 ? QStringView(path).mid(q + 1) : QStringView();
        }
    }
    AccList.Reorder(order);
}

void TQBJParser::ProcessNameList(TParsedNameList& NameList, TParsedNameList& EntityList, int prefix)
{
    // The entries there are now (EntityList may be NameList itself).
    const int count = NameList.Count();
    std::vector<int> order;
    order.reserve(std::size_t(count));

    for (int i = 0; i < count; ++i) {
        order.push_back(i);
        TParsedName* cur = NameList.Objects(i);
        while (cur) {
            const qsizetype q = LastLevelColon(cur->Name());
            if (q < 0) break;
            const QString rest = cur->Name().left(q);
            cur->SetName(cur->Name().mid(q + 1));
            // A parent made is added to the entity list at once so that
            // later children find it, and to the name list (the entity
            // list owns it); Reorder below places it right after its child.
            bool added = false;
            const int at = EntityList.FindOrAdd(
                rest, [&] { return new TParsedName(prefix, EntityList.Count(), rest); }, &added);
            cur->SetParentName(EntityList.Objects(at));
            if (!added) break;
            order.push_back(&NameList == &EntityList ? at : NameList.AddObject(rest, cur->ParentName()));
            cur = cur->ParentName();
        }
    }
    NameList.Reorder(order);
}
