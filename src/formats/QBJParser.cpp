// The QBJ journal writer: the text of the file, made item by item into
// the file writer's pieces (its lists and hierarchies: QBJLists.cpp).

// Texts joined with "+" are built in one allocation.
#define QT_USE_QSTRINGBUILDER

#include "formats/QBJParser.h"
#include "formats/QBJTextSink.h"

#include "model/MatchHelper.h"
#include "model/TimingTrace.h"
#include "model/rtl.h"
#include "model/rtl_memory.h"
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
#include <system_error>
#include <thread>
#include <unordered_map>

// ====================================================================
// QBJ writer: the file

namespace {

using qbjtext::TLineSink;

const QString kMsgSetOpen = QStringLiteral("<QBXMLMsgsRq onError=\"continueOnError\">");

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
    ~TQBJBuilder()
    {
        if (FRelease.joinable()) FRelease.join();
    }
    TQBJBuilder(const TQBJBuilder&) = delete;
    TQBJBuilder& operator=(const TQBJBuilder&) = delete;

    // Appends the next lines of the file to `lines`: the list requests, the
    // company settings, the parent-reference dependencies and the journal
    // entries, item by item, until `lines` holds at least `maxLines`; false
    // once the file is complete.
    bool Next(QStringList& lines, qsizetype maxLines)
    {
        FLines.Set(&lines);
        return Fill(maxLines);
    }
    // The same into the file writer's text, until it holds at least
    // `maxChars` characters. The text ends after a whole line, or within the
    // dependencies line after a whole dependency element.
    bool Next(std::u16string& text, qsizetype maxChars)
    {
        FLines.Set(&text);
        return Fill(maxChars);
    }

private:
    bool Fill(qsizetype max)
    {
        rtl::AdviseHeapGrowth();
        if (!WriteLists(max)) {
            FLines.Flush();
            return true;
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
            StartRelease();
        }
        FLines.Flush();
        return false;
    }

    // Frees the lists and the lines kept for the journal once the text is
    // complete: on a second thread, while the file's last piece is written
    // and flushed to disk (at once when no thread is to be had). Nothing
    // reads them after; the builder's end waits for the thread.
    void StartRelease()
    {
        try {
            FRelease = std::thread([this] { Release(); });
        } catch (const std::system_error&) {
            Release();
        }
    }
    void Release()
    {
        FAccountRefLines = {};
        FRefLines = {};
        FAccountOf.Clear();
        FPayeeRef.ByPlace = {};
        FClassRef.ByPlace = {};
        for (TParsedNameList* list : {&FVendors, &FCustomers, &FEmployees, &FOtherNames, &FNames, &FClasses})
            list->Clear();
        FAccounts.Clear();
    }

    // The parts of the file before its journal entries, in their order.
    // Each is written item by item (one request, one dependency), so that a
    // block may end after any item and the next one goes on from there.
    enum class TListPart : uint8_t {
        Head,  // the root, the additional-info block
        Accounts,
        Classes,
        Vendors,
        Customers,
        Employees,
        OtherNames,
        Settings,  // the company settings; the additional-info block ends
        DependenciesOpen,  // one line of dependencies: accounts, classes,
        AccountDependencies,  // customers, each item that has a parent
        ClassDependencies,
        CustomerDependencies,
        DependenciesClose,
        Done,
    };

    int PartItems(TListPart part) const
    {
        switch (part) {
        case TListPart::Accounts:
        case TListPart::AccountDependencies: return FAccounts.Count();
        case TListPart::Classes:
        case TListPart::ClassDependencies: return FClasses.Count();
        case TListPart::Vendors: return FVendors.Count();
        case TListPart::Customers:
        case TListPart::CustomerDependencies: return FCustomers.Count();
        case TListPart::Employees: return FEmployees.Count();
        case TListPart::OtherNames: return FOtherNames.Count();
        case TListPart::Done: return 0;
        default: return 1;
        }
    }

    void WritePartItem(TListPart part, int i)
    {
        switch (part) {
        case TListPart::Head:
            Prepare();
            FLines << u"<SGJEChangeList>" << u"<AdditionalInfo>";
            break;
        case TListPart::Accounts: WriteAccount(i); break;
        case TListPart::Classes: WriteClass(FClasses.Objects(i)); break;
        case TListPart::Vendors: WriteVendor(FVendors.Objects(i)); break;
        case TListPart::Customers: WriteCustomer(FCustomers.Objects(i)); break;
        case TListPart::Employees: WriteEmployee(FEmployees.Objects(i)); break;
        case TListPart::OtherNames: WriteOtherName(FOtherNames.Objects(i)); break;
        case TListPart::Settings: WriteSettings(); break;
        case TListPart::DependenciesOpen: FLines.Put(u"<ParentRefDependencies>"); break;
        case TListPart::AccountDependencies:
            if (const TQBJAccount* a = FAccounts.Objects(i)) WriteDependency(a);
            break;
        case TListPart::ClassDependencies: WriteDependency(FClasses.Objects(i)); break;
        case TListPart::CustomerDependencies: WriteDependency(FCustomers.Objects(i)); break;
        case TListPart::DependenciesClose: FLines.Put(u"</ParentRefDependencies>").End(); break;
        case TListPart::Done: break;
        }
    }

    // Writes the parts before the journal entries from where the last block
    // stopped; false when the block is full first.
    bool WriteLists(qsizetype max)
    {
        while (FPart != TListPart::Done) {
            const int items = PartItems(FPart);
            while (FItem < items) {
                if (FLines.Size() >= max) return false;
                WritePartItem(FPart, FItem++);
            }
            FPart = TListPart(int(FPart) + 1);
            FItem = 0;
        }
        return true;
    }

    // The lists of the file, their hierarchies split.
    void Prepare()
    {
        Collect();
        TQBJParser::ProcessAccountList(FAccounts);
        TQBJParser::ProcessNameList(FClasses, FClasses, qbjClass);
        TQBJParser::ProcessNameList(FCustomers, FNames, qbjCustomer);
        FNumbers = TRequestNumbers(CurrentTickCount());
    }

    void WriteSettings()
    {
        FLines << u"<ClientCanSelectGJE>true</ClientCanSelectGJE>";
        QString uuid = FCompanyID;
        if (uuid.isEmpty()) {
            uuid = rtl::NewGuidString();
            uuid.remove(u'{');
            uuid.remove(u'}');
        }
        FLines.Put(u"<UUID>").PutEscaped(uuid).Put(u"</UUID>").End();
        FLines.Put(u"<CompanyName>")
            .PutEscaped(FCompanyName.isEmpty() ? QStringLiteral("Company1") : FCompanyName)
            .Put(u"</CompanyName>")
            .End();
        FLines << u"</AdditionalInfo>";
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
        // At most one working copy per journal account, and room for a
        // parent made for each (the hierarchy step adds them).
        const int accounts = int(std::min<std::size_t>(std::size_t(ParsedAccounts().Count()), FTransactions.size()));
        FAccounts.Reserve(2 * accounts);
        FAccountOf.Reserve(std::size_t(accounts));
        for (std::size_t i = 0; i < FTransactions.size(); ++i) {
            PrefetchJournalLines(FTransactions, i);
            if ((i & 4095) == 0) rtl::AdviseHeapGrowth();
            const TParsedTransaction* T = FTransactions[i];
            if (!T) continue;
            TParsedAccount* acc = T->Account();
            // Each journal account is met once: FAccountOf holds every one
            // met, with its working copy or null (another account under the
            // same name and number).
            bool added = !seenNoAccount;
            TQBJAccount** copy = acc ? &FAccountOf.Place(acc, added) : nullptr;
            if (added) {
                if (!acc) seenNoAccount = true;
                const QString key = T->AccountName() + u'#' + T->AccountID();
                TraceTime(key);
                FAccounts.FindOrAdd(key, [&]() -> TQBJAccount* {
                    if (!acc) return nullptr;
                    auto* a = new TQBJAccount;
                    a->AccountName = acc->AccountName();
                    a->AccountID = acc->AccountID();
                    a->AccountRawType = acc->AccountRawType();
                    a->ListID = acc->ListID();
                    *copy = a;
                    return a;
                });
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

    // The hierarchy of accounts and of classes and names alike.
    static TQBJAccount* ParentOf(const TQBJAccount* a) { return a->ParentAccount; }
    static TParsedName* ParentOf(const TParsedName* e) { return e->ParentName(); }
    static const QString& NameOf(const TQBJAccount* a) { return a->AccountName; }
    static const QString& NameOf(const TParsedName* e) { return e->Name(); }
    static const QString& IDOf(const TQBJAccount* a) { return a->ListID; }
    static const QString& IDOf(const TParsedName* e) { return e->ListID(); }

    // Writes the full name of an item through `out` (the sink or a
    // TTextPieces): the names of its ancestors and its own joined with ":",
    // root first. Each name is escaped on its own, which gives the text the
    // whole name escaped would (":" stays as it is, and no surrogate pair
    // spans it).
    template <class TOut, class TItem>
    void PutFullName(TOut& out, const TItem* item)
    {
        if (const TItem* parent = ParentOf(item)) {
            PutFullName(out, parent);
            out.Put(u":");
        }
        out.PutEscaped(NameOf(item));
    }

    void OpenRequest(QStringView request)
    {
        FLines << u"<QBXML>" << kMsgSetOpen;
        FLines.Put(u"<").Put(request).Put(u" requestID=\"").PutNumber(FNumbers.NextListRequest())
            .Put(u"\">")
            .End();
    }

    template <class TItem>
    void WriteParentRef(const TItem* item)
    {
        const TItem* parent = ParentOf(item);
        if (!parent) return;
        FLines << u"<ParentRef>";
        FLines.Put(u"<ListID>").Put(IDOf(parent)).Put(u"</ListID>").End();
        FLines.Put(u"<FullName>");
        PutFullName(FLines, parent);
        FLines.Put(u"</FullName>").End();
        FLines << u"</ParentRef>";
    }

    // The account at position `i` of the list (an account without a number
    // is given 10000 + i).
    void WriteAccount(int i)
    {
        const TQBJAccount* a = FAccounts.Objects(i);
        if (!a) return;
        const auto number = [&] {
            FLines.Put(u"<AccountNumber>");
            if (a->AccountID.isEmpty()) FLines.PutNumber(10000 + i);
            else FLines.PutEscaped(a->AccountID);
            FLines.Put(u"</AccountNumber>").End();
        };
        OpenRequest(u"AccountAddRq");
        FLines << u"<AccountAdd>" << u"<AFXInfo>";
        FLines.Put(u"<ListID>").Put(a->ListID).Put(u"</ListID>").End();
        number();
        FLines << u"</AFXInfo>";
        FLines.Put(u"<Name>").PutEscaped(a->AccountName).Put(u"</Name>").End();
        FLines << u"<IsActive>true</IsActive>";
        WriteParentRef(a);
        FLines.Put(u"<AccountType>").Put(QBJAccountType(a->AccountRawType, QString())).Put(u"</AccountType>").End();
        number();
        FLines << u"</AccountAdd>" << u"</AccountAddRq>" << u"</QBXMLMsgsRq>" << u"</QBXML>";
    }

    void WriteListIDAndName(const TParsedName* e)
    {
        FLines << u"<AFXInfo>";
        FLines.Put(u"<ListID>").Put(e->ListID()).Put(u"</ListID>").End();
        FLines << u"</AFXInfo>";
        FLines.Put(u"<Name>").PutEscaped(e->Name()).Put(u"</Name>").End();
    }

    void WriteClass(const TParsedName* e)
    {
        OpenRequest(u"ClassAddRq");
        FLines << u"<ClassAdd>";
        WriteListIDAndName(e);
        FLines << u"<IsActive>true</IsActive>";
        WriteParentRef(e);
        FLines << u"</ClassAdd>" << u"</ClassAddRq></QBXMLMsgsRq></QBXML>";
    }

    void WriteVendor(const TParsedName* e)
    {
        OpenRequest(u"VendorAddRq");
        FLines << u"<VendorAdd>";
        WriteListIDAndName(e);
        FLines << u"<IsVendorEligibleFor1099>false</IsVendorEligibleFor1099>" << u"</VendorAdd>"
               << u"</VendorAddRq></QBXMLMsgsRq></QBXML>";
    }

    void WriteCustomer(const TParsedName* e)
    {
        OpenRequest(u"CustomerAddRq");
        FLines << u"<CustomerAdd>";
        WriteListIDAndName(e);
        FLines << u"<IsActive>true</IsActive>";
        WriteParentRef(e);
        FLines << u"</CustomerAdd>" << u"</CustomerAddRq>" << u"</QBXMLMsgsRq>" << u"</QBXML>";
    }

    void WriteEmployee(const TParsedName* e)
    {
        OpenRequest(u"EmployeeAddRq");
        FLines << u"<EmployeeAdd>" << u"<AFXInfo>";
        FLines.Put(u"<ListID>").Put(e->ListID()).Put(u"</ListID>").End();
        FLines.Put(u"<Name>").PutEscaped(e->Name()).Put(u"</Name>").End();
        FLines << u"</AFXInfo>" << u"</EmployeeAdd>" << u"</EmployeeAddRq>" << u"</QBXMLMsgsRq>"
               << u"</QBXML>";
    }

    void WriteOtherName(const TParsedName* e)
    {
        OpenRequest(u"OtherNameAddRq");
        FLines << u"<OtherNameAdd>";
        WriteListIDAndName(e);
        FLines << u"</OtherNameAdd>" << u"</OtherNameAddRq>" << u"</QBXMLMsgsRq>" << u"</QBXML>";
    }

    // The dependency element of an item that has a parent: its own list ID,
    // then its ancestors' from the root down. (It is written after the
    // requests, on one line, without a line break of its own.)
    template <class TItem>
    void WriteDependency(const TItem* item)
    {
        if (!ParentOf(item)) return;
        FAncestorIDs.clear();
        for (const TItem* p = ParentOf(item); p; p = ParentOf(p)) FAncestorIDs.push_back(&IDOf(p));
        FLines.Put(u"<ParentRefDependency><ListIDInRequest>").Put(IDOf(item)).Put(u"</ListIDInRequest>");
        for (auto id = FAncestorIDs.rbegin(); id != FAncestorIDs.rend(); ++id)
            FLines.Put(u"<listIDDependency>").Put(**id).Put(u"</listIDDependency>");
        FLines.Put(u"</ParentRefDependency>");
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

    // The pieces of a line gathered in a text, as the sink takes them.
    struct TTextPieces {
        QString& Text;
        TTextPieces& Put(QStringView piece)
        {
            Text += piece;
            return *this;
        }
        TTextPieces& PutEscaped(QStringView piece)
        {
            qbjtext::EscapeXMLTo(piece, [this](const char16_t* p, std::size_t k) {
                Text.append(reinterpret_cast<const QChar*>(p), qsizetype(k));
            });
            return *this;
        }
    };

    // The <tag> reference line of a name or class, made once per write.
    const QString& NameRefLine(const TParsedName* n, QStringView tag)
    {
        auto ref = FRefLines.constFind(n);
        if (ref == FRefLines.constEnd()) {
            QString line;
            TTextPieces text{line};
            text.Put(u"<").Put(tag).Put(u"><ListID>").Put(n->ListID()).Put(u"</ListID><FullName>");
            PutFullName(text, n);
            text.Put(u"</FullName></").Put(tag).Put(u">");
            ref = FRefLines.insert(n, line);
        }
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

    // The <AccountRef> line of a journal account, without its line break,
    // through `out` (the sink or a TTextPieces). `a` is its working copy,
    // if it has one.
    template <class TOut>
    void PutAccountRef(TOut& out, const TParsedAccount* acc, const TQBJAccount* a)
    {
        out.Put(u"<AccountRef><ListID>");
        if (a) {
            out.Put(a->ListID).Put(u"</ListID><FullName>");
            PutFullName(out, a);
        } else if (acc) {
            // Another account under the same name and number: it has no
            // request of its own and stays as it is.
            out.Put(acc->ListID()).Put(u"</ListID><FullName>").PutEscaped(acc->AccountName());
        } else {
            out.Put(u"</ListID><FullName>");
        }
        out.Put(u"</FullName></AccountRef>");
    }

    // The <AccountRef> line of a line's account. An account's first line
    // has it written straight (many accounts have one line); from its
    // second line on, it is made once and repeated.
    void WriteAccountRef(const TParsedAccount* acc)
    {
        if (TQBJAccount* a = acc ? FAccountOf.Find(acc) : nullptr) {
            if (a->RefLine.isNull()) {
                if (!a->Referenced) {
                    a->Referenced = true;
                    PutAccountRef(FLines, acc, a);
                    FLines.End();
                    return;
                }
                TTextPieces text{a->RefLine};
                PutAccountRef(text, acc, a);
            }
            FLines << a->RefLine;
            return;
        }
        auto ref = FAccountRefLines.constFind(acc);
        if (ref == FAccountRefLines.constEnd()) {
            QString line;
            TTextPieces text{line};
            PutAccountRef(text, acc, nullptr);
            ref = FAccountRefLines.insert(acc, line);
        }
        FLines << *ref;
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
        WriteAccountRef(T->Account());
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
    // where the parts before the journal entries stand
    TListPart FPart = TListPart::Head;
    int FItem = 0;
    std::vector<const QString*> FAncestorIDs;  // of the dependency being written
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
    // The working copy of each journal account met (null: another account
    // under the same name and number has the copy).
    TAccountTable<TQBJAccount*> FAccountOf;
    // The AccountRef lines of the journal's accounts without a working
    // copy (none, or another account under the same name and number).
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
    std::thread FRelease;  // frees the lists above once the text is complete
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

namespace {

// Characters of QBJ text handed to the file writer at a time.
constexpr qsizetype kPieceChars = qsizetype(1) << 20;
qsizetype gPieceChars = kPieceChars;

}  // namespace

void SetQBJPieceCharsForTests(qsizetype chars) { gPieceChars = chars > 0 ? chars : kPieceChars; }

bool CreateQBJFile(const QString& filename, const TTransactionRefs& transactions,
                   const QString& companyName, const QString& companyID, uint8_t encoding,
                   bool ParsedMultipleFilesSeparately, const QStringList& ParsedFiles,
                   QString& ErrorMessage)
{
    auto write = [&](const QString& name, const TTransactionRefs& group, QString& message) {
        // Written into the file writer's text as it is made, about a
        // million characters at a time: a long journal or a long list is
        // never held whole.
        TQBJBuilder text(group, companyName, companyID);
        return TFileHelper::WriteTextToFile(
            name, [&](std::u16string& block) { return text.Next(block, gPieceChars); }, encoding, message);
    };
    if (ParsedMultipleFilesSeparately)
        return WriteJournalFilesPerSource(transactions, ParsedFiles, QStringLiteral(".QBJ"), write,
                                          ErrorMessage);
    return write(filename, transactions, ErrorMessage);
}
