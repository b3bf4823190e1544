// The QBJ journal writer.

// Texts joined with "+" are built in one allocation.
#define QT_USE_QSTRINGBUILDER

#include "formats/QBJParser.h"
#include "formats/QBJTextSink.h"

#include "model/MatchHelper.h"
#include "model/TimingTrace.h"
#include "model/rtl.h"
#include "model/rtl_numberformat.h"
#include "model/utils_file.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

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

using qbjtext::TLineSink;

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

// Values kept by the place of a text's characters and its length. The
// lines of one name share one text, so a text met again is found without a
// look at its characters; equal texts stored apart are each met once. The
// texts stay alive and unchanged while the table is used (the journal's
// lines hold them while its file is written).
template <class V>
class TByTextPlace {
public:
    V* Find(const QString& s)
    {
        const auto it = FValues.find(s.constData());
        return it != FValues.end() && it->second.first == s.size() ? &it->second.second : nullptr;
    }
    V& Put(const QString& s, V value)
    {
        auto& slot = FValues[s.constData()];
        slot = {s.size(), std::move(value)};
        return slot.second;
    }

private:
    std::unordered_map<const QChar*, std::pair<qsizetype, V>> FValues;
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
        return Fill(maxLines);
    }
    // The same into the file writer's text, until it holds at least
    // `maxChars` characters.
    bool Next(std::u16string& text, qsizetype maxChars)
    {
        FLines.Set(&text);
        return Fill(maxChars);
    }

private:
    bool Fill(qsizetype max)
    {
        if (!FStarted) {
            FStarted = true;
            WriteLists();
        }
        const std::size_t n = FTransactions.size();
        while (FPos < n && FLines.Size() < max) {
            PrefetchJournalLines(FTransactions, FPos);
            WriteEntryLine(FTransactions[FPos++]);
        }
        if (FPos < n) {
            FLines.Flush();
            return true;
        }
        if (!FFinished) {
            FFinished = true;
            if (FOpen) CloseEntry();
            FLines << u"</SGJEChangeList>";
        }
        FLines.Flush();
        return false;
    }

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
        QHash<QString, int> kinds;  // by name type: a few, over and over
        // The names and classes met so far, by where their characters are.
        TByTextPlace<bool> payees;
        TByTextPlace<bool> classes;
        auto firstMet = [](TByTextPlace<bool>& met, const QString& text) {
            if (met.Find(text)) return false;
            met.Put(text, true);
            return true;
        };
        for (std::size_t i = 0; i < FTransactions.size(); ++i) {
            PrefetchJournalLines(FTransactions, i);
            const TParsedTransaction* T = FTransactions[i];
            if (!T) continue;
            TParsedAccount* acc = T->Account();
            const bool seen = acc ? seenAccounts.contains(acc) : seenNoAccount;
            if (!seen) {
                if (acc) seenAccounts.insert(acc);
                else seenNoAccount = true;
                const QString key = T->AccountName() + u'#' + T->AccountID();
                TraceTime(key);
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
            if (!payee.isEmpty() && firstMet(payees, payee) && FNames.IndexOf(payee) < 0) {
                // A name is listed once, under the kind of its first line.
                auto known = kinds.constFind(T->NameType());
                if (known == kinds.constEnd()) known = kinds.insert(T->NameType(), NameKind(T->NameType()));
                const int kind = *known;
                auto* e = new TParsedName(kind, FNames.Count(), payee);
                e->SetNameType(T->NameType());
                FNames.AddObject(payee, e);
                if (TParsedNameList* list = KindList(kind)) list->AddObject(payee, e);
            }

            const QString& cls = T->RawClass();
            if (!cls.isEmpty() && firstMet(classes, cls) && FClasses.IndexOf(cls) < 0)
                FClasses.AddObject(cls, new TParsedName(qbjClass, FClasses.Count(), cls));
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
                QStringList parentRef;
                AppendParentRef(parentRef, parent->ListID, AccountFullName(parent));
                FLines.Lines(parentRef);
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

    void WriteParentRef(const TParsedName* e)
    {
        QStringList parentRef;
        TQBJParser::ParentRefName(parentRef, e, FDependencies);
        FLines.Lines(parentRef);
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
            WriteParentRef(e);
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
            WriteParentRef(e);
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
        FLines << u"</JournalEntryAdd>" << u"</JournalEntryAddRq>" << u"</QBXMLMsgsRq>" << u"</QBXML>";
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

    // The <tag> reference line of a name or class, made once per write.
    const QString& NameRefLine(const TParsedName* n, QStringView tag)
    {
        auto ref = FRefLines.constFind(n);
        if (ref == FRefLines.constEnd())
            ref = FRefLines.insert(n, u'<' + tag + QStringLiteral("><ListID>") + n->ListID() +
                                          QStringLiteral("</ListID><FullName>") + EscapeXML(EntityFullName(n)) +
                                          QStringLiteral("</FullName></") + tag + u'>');
        return *ref;
    }

    // The reference line of the name or class of a line's text (empty when
    // the list has none by that text), made once per text.
    struct TRefLineOf {
        TRefLineOf(const TParsedNameList& list, QStringView tag) : List(list), Tag(tag) {}
        const TParsedNameList& List;
        const QStringView Tag;
        // The lines found so far, by the place of the key's text (a text
        // stored apart is looked up in the list by its characters).
        TByTextPlace<QString> ByPlace;
    };

    const QString& RefLineOf(TRefLineOf& refs, const QString& key)
    {
        if (const QString* line = refs.ByPlace.Find(key)) return *line;
        const TParsedName* e = refs.List.Find(key);
        return refs.ByPlace.Put(key, e ? NameRefLine(e, refs.Tag) : QString());
    }

    // The <AccountRef> line of a line's account, made once per account.
    const QString& AccountRefLine(const TParsedAccount* acc)
    {
        auto ref = FAccountRefLines.constFind(acc);
        if (ref != FAccountRefLines.constEnd()) return *ref;
        QString listID;
        QString fullName;
        if (const TQBJAccount* a = acc ? FAccountOf.value(acc, nullptr) : nullptr) {
            listID = a->ListID;
            fullName = AccountFullName(a);
        } else if (acc) {
            // Another account under the same name and number: it has no
            // request of its own and stays as it is.
            listID = acc->ListID();
            fullName = acc->AccountName();
        }
        return *FAccountRefLines.insert(acc, QStringLiteral("<AccountRef><ListID>") + listID +
                                                 QStringLiteral("</ListID><FullName>") + EscapeXML(fullName) +
                                                 QStringLiteral("</FullName></AccountRef>"));
    }

    // The amount's text, remembering the last size (the lines of an entry
    // mostly share one).
    const std::u16string& AmountText(double amount)
    {
        const double size = std::fabs(amount);
        if (!FHasAmount || size != FAmountSize) {
            FAmountText.clear();
            FAmountFormat.AppendTo(FAmountText, size, FDotSettings);
            FAmountSize = size;
            FHasAmount = true;
        }
        return FAmountText;
    }

    // Writes one journal line, opening a new entry (and closing the open
    // one) when its entry text or date differs from the last written line's.
    // Lines with a zero amount are left out.
    void WriteEntryLine(const TParsedTransaction* T)
    {
        if (!T) return;
        const double amount = T->Amount();
        if (amount == 0) return;
        const QString& text = T->Entry().isEmpty() ? FRefDate.Of(T->Date()) : T->Entry();
        if (!FOpen || text != FPrevText || T->Date() != FPrevDate) {
            if (FOpen) CloseEntry();
            const uint32_t id = FNumbers.NextEntry();
            FStamp = QString::number(id);
            FLines.Put(u"<QBXML>").Put(kMsgSetOpen).End();
            FLines.Put(u"<JournalEntryAddRq requestID=\"").Put(FStamp).Put(u"\">").End();
            FLines.Put(u"<JournalEntryAdd><AFXInfo><TxnID>").PutEscaped(text).Put(u"-").Put(FStamp)
                .Put(u"</TxnID></AFXInfo>")
                .End();
            FLines.Put(u"<TxnDate>").Put(FTxnDate.Of(T->Date())).Put(u"</TxnDate>").End();
            FLines.Put(u"<RefNumber>").PutEscaped(text).Put(u"</RefNumber>").End();
            if (T->IsAdjustment()) FLines << u"<IsAdjustment>true</IsAdjustment>";
            else FLines << u"<IsAdjustment>false</IsAdjustment>";
            FOpen = true;
            FPrevText = text;
            FPrevDate = T->Date();
        }
        const bool debit = amount < 0;
        if (debit) FLines.Put(u"<JournalDebitLine>").End();
        else FLines.Put(u"<JournalCreditLine>").End();
        FLines.Put(u"<AFXInfo><TxnLineID>").PutNumber(T->Row()).Put(u"-").Put(FStamp)
            .Put(u"</TxnLineID></AFXInfo>")
            .End();
        // The reference lines of an account, a name and a class are made
        // once per write and repeated.
        FLines << AccountRefLine(T->Account());
        FLines.Put(u"<Amount>").Put(AmountText(amount)).Put(u"</Amount>").End();
        if (!T->Memo().isEmpty()) FLines.Put(u"<Memo>").PutEscaped(T->Memo()).Put(u"</Memo>").End();
        if (!T->MappedPayee().isEmpty()) {
            const QString& ref = RefLineOf(FPayeeRef, T->MappedPayee());
            if (!ref.isEmpty()) FLines << ref;
        }
        if (!T->RawClass().isEmpty()) {
            const QString& ref = RefLineOf(FClassRef, T->RawClass());
            if (!ref.isEmpty()) FLines << ref;
        }
        if (debit) FLines.Put(u"</JournalDebitLine>").End();
        else FLines.Put(u"</JournalCreditLine>").End();
    }

    const TTransactionRefs& FTransactions;
    const QString FCompanyName;
    const QString FCompanyID;
    TLineSink FLines;
    rtl::FormatSettings FDotSettings;
    const rtl::NumberFormat FAmountFormat{QStringLiteral("0.00;-0.00")};
    bool FHasAmount = false;
    double FAmountSize = 0;
    std::u16string FAmountText;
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
    TQBJAccountList FAccounts{true};
    QHash<const TParsedAccount*, TQBJAccount*> FAccountOf;
    // The AccountRef lines made so far, by the journal's account.
    QHash<const TParsedAccount*, QString> FAccountRefLines;
    // The EntityRef and ClassRef lines made so far, by name and class.
    QHash<const TParsedName*, QString> FRefLines;
    TParsedNameList FNames{true};
    TParsedNameList FVendors{false};
    TParsedNameList FCustomers{false};
    TParsedNameList FEmployees{false};
    TParsedNameList FOtherNames{false};
    TParsedNameList FClasses{true};
    TRefLineOf FPayeeRef{FNames, u"EntityRef"};
    TRefLineOf FClassRef{FClasses, u"ClassRef"};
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
        // Written into the file writer's text as it is made, about a
        // million characters at a time: a long journal is never held whole.
        TQBJBuilder text(group, companyName, companyID);
        return TFileHelper::WriteTextToFile(
            name, [&](std::u16string& block) { return text.Next(block, qsizetype(1) << 20); }, encoding,
            message);
    };
    if (ParsedMultipleFilesSeparately)
        return WriteJournalFilesPerSource(transactions, ParsedFiles, QStringLiteral(".QBJ"), write,
                                          ErrorMessage);
    return write(filename, transactions, ErrorMessage);
}
