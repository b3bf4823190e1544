#include "app/RenamingLists.h"

#include "app/settings_helper.h"
#include "formats/CSVParser.h"
#include "model/rtl.h"

#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <vector>

const std::array<TRenamingListInfo, RenamingListCount> RenamingListTable = {{
    {rlPayee, "payeemapping", "PayeeMappingView", "Name (payee/r)", "New Name", true},
    {rlPayeeCategory, "payeecategorymapping", "PayeeCategoryMappingView", "Name (payee/r)", "Category", true},
    {rlCategory, "categorymapping", "CategoryMappingView", "Category", "New Category", true},
    {rlSecurityName, "securitynamemapping", "SecurityNameMappingView", "Security Name", "New Security Name",
     false},
    {rlInvestmentAction, "investmentactionmapping", "InvestmentActionMappingView", "Investment Action",
     "New Investment Action", false},
}};

const QString TRenamings::ProfileFolder = QStringLiteral("CSV Mappings");
const QString TRenamings::ProfileExtension = QStringLiteral(".pcmap");
const QString TRenamings::DefaultProfile = QStringLiteral("default");

namespace {

const QString kKind = QStringLiteral("renaming profile");

QString Key(const TRenamingListInfo& info)
{
    return QString::fromLatin1(info.Key);
}

// The name of an entry as CompareStarredNames compares it.
QString StarredKey(const QString& entry)
{
    QString s = rtl::UpperCase(TRenamings::EntryName(entry));
    if (s.startsWith(u'*'))
        s.remove(0, 1);
    if (s.endsWith(u'*'))
        s.chop(1);
    return s;
}

}  // namespace

TRenamings::TRenamings(TStorage& settings) : FSettings(settings) {}

TRenamings::~TRenamings() = default;

QString TRenamings::FileOf(const QString& profile) const
{
    return FSettings.ProfileFileName(ProfileFolder, profile, ProfileExtension);
}

QString TRenamings::ProfileFile() const
{
    return FMappingStorage ? FMappingStorage->FileName() : QString();
}

QString TRenamings::ProfileFolderPath() const
{
    return FSettings.StorageSubfolder(ProfileFolder);
}

QStringList TRenamings::UpdateProfileList() const
{
    QStringList l;
    FSettings.UpdateProfileList(ProfileFolder, ProfileExtension, l, QString(), DefaultProfile);
    return l;
}

void TRenamings::ClearLists()
{
    for (QStringList& l : FLists)
        l.clear();
}

bool TRenamings::InitRenamingsStorage(const QString& profile, QString* error)
{
    QString previousError;
    if (FMappingStorage) {
        previousError = SaveRenamings();
        FMappingStorage.reset();
    }
    FProfile = profile;
    FMappingStorage = std::make_unique<TStorage>();
    ClearLists();
    auto fail = [&](const QString& reason) {
        for (QStringList& l : FLists)
            CleanupMapping(l);
        if (error)
            *error = previousError.isEmpty() ? reason : previousError + u'\n' + reason;
        return false;
    };
    const QString refusal = CheckProfileName(profile, kKind);
    if (!refusal.isEmpty())
        return fail(refusal);
    const QString file = FileOf(profile);
    const bool existed = QFileInfo::exists(file);
    QString reason;
    if (!FMappingStorage->AssignFile(file, &reason))
        return fail(reason);
    for (const TRenamingListInfo& info : RenamingListTable) {
        if (!existed && info.FromSettings) {
            FSettings.ReadStringList(Key(info), List(info.List));
            FMappingStorage->WriteStringList(Key(info), List(info.List));
        } else {
            FMappingStorage->ReadStringList(Key(info), List(info.List));
        }
    }
    // A new profile's file is written at once, so it exists from here on.
    if (!existed)
        reason = FMappingStorage->Flush(true);
    for (QStringList& l : FLists)
        CleanupMapping(l);
    if (!reason.isEmpty())
        reason = QStringLiteral("The renaming profile \"%1\" could not be written: %2").arg(file, reason);
    if (!previousError.isEmpty())
        reason = reason.isEmpty() ? previousError : previousError + u'\n' + reason;
    if (error)
        *error = reason;
    return reason.isEmpty();
}

QString TRenamings::SaveRenamings()
{
    if (!FMappingStorage)
        return QString();
    for (const TRenamingListInfo& info : RenamingListTable)
        FMappingStorage->WriteStringList(Key(info), List(info.List));
    const QString reason = FMappingStorage->Flush();
    if (reason.isEmpty())
        return reason;
    return QStringLiteral("The renaming profile \"%1\" could not be written: %2")
        .arg(FMappingStorage->FileName(), reason);
}

QString TRenamings::CheckSaveAsName(const QString& name) const
{
    QString refusal = CheckProfileName(name, kKind);
    if (refusal.isEmpty() && rtl::LowerCase(name) == DefaultProfile && FileOf(name) != ProfileFile())
        refusal = QStringLiteral("The name \"%1\" is kept for the default renaming profile; please "
                                 "choose another profile name.")
                      .arg(name);
    return refusal;
}

bool TRenamings::ReplacesOtherProfile(const QString& name) const
{
    if (!CheckProfileName(name, kKind).isEmpty())
        return false;
    const QString file = FileOf(name);
    return file != ProfileFile() && QFileInfo(file).isFile();
}

bool TRenamings::SaveAs(const QString& name, QString* error)
{
    QString reason = CheckSaveAsName(name);
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    const QString file = FileOf(name);
    if (file != ProfileFile()) {
        auto store = std::make_unique<TStorage>();
        if (!store->AssignFile(file, &reason)) {
            if (error)
                *error = reason;
            return false;
        }
        // The profile that was current keeps the lists as they are now.
        const QString previous = SaveRenamings();
        FMappingStorage = std::move(store);
        FProfile = name;
        reason = previous;
    }
    const QString saved = SaveRenamings();
    if (!saved.isEmpty())
        reason = reason.isEmpty() ? saved : reason + u'\n' + saved;
    if (error)
        *error = reason;
    return reason.isEmpty();
}

QString TRenamings::EntryName(const QString& entry)
{
    const qsizetype i = entry.indexOf(u'=');
    return i < 0 ? QString() : entry.left(i);
}

QString TRenamings::EntryValue(const QString& entry)
{
    const qsizetype i = entry.indexOf(u'=');
    return i < 0 ? QString() : entry.mid(i + 1);
}

int TRenamings::CompareStarredNames(const QString& a, const QString& b)
{
    return StarredKey(a).compare(StarredKey(b));
}

void TRenamings::CleanupMapping(QStringList& L)
{
    L.removeIf([](const QString& e) { return e.isEmpty() || e == QStringLiteral("="); });
    // Each name is folded once, not on every comparison.
    std::vector<QString> keys;
    keys.reserve(size_t(L.size()));
    for (const QString& e : L)
        keys.push_back(StarredKey(e));
    std::vector<qsizetype> order(size_t(L.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype i, qsizetype j) { return keys[size_t(i)].compare(keys[size_t(j)]) < 0; });
    QStringList sorted;
    sorted.reserve(L.size() + 1);
    for (qsizetype i : order)
        sorted.append(L.at(i));
    sorted.append(QString());
    L = std::move(sorted);
}

QString TRenamings::Cell(TRenamingList l, int entry, int column) const
{
    const QStringList& L = List(l);
    if (entry < 0 || entry >= L.size())
        return QString();
    return column == 0 ? EntryName(L.at(entry)) : EntryValue(L.at(entry));
}

bool TRenamings::SetCell(TRenamingList l, int entry, int column, const QString& text, QString* error)
{
    QStringList& L = List(l);
    if (entry < 0 || entry >= L.size())
        return false;
    if (entry == L.size() - 1)
        L.append(QString());  // a blank row stays below the edited one
    const QString old = L.at(entry);
    L[entry] = column == 0 ? text + u'=' + EntryValue(old) : EntryName(old) + u'=' + text;
    PayeeCategoryViewDirty = true;
    const QString reason = SaveRenamings();
    if (error)
        *error = reason;
    return true;
}

bool TRenamings::HasEntryFor(const QStringList& L, const QString& payee) const
{
    return std::any_of(L.cbegin(), L.cend(), [&](const QString& e) {
        return rtl::AnsiSameText(e, payee) || rtl::AnsiSameText(EntryName(e), payee);
    });
}

bool TRenamings::AddPayeeToCategoryMapping(const QString& payee)
{
    QStringList& L = PayeeCategoryMapping();
    if (payee.isEmpty() || HasEntryFor(L, payee))
        return false;
    CleanupMapping(L);
    L.append(payee + u'=');
    L.append(QString());
    return true;
}

bool TRenamings::AddPayeeToPayeeMapping(const QString& payee)
{
    QStringList& L = PayeeMapping();
    if (payee.isEmpty() || HasEntryFor(L, payee))
        return false;
    CleanupMapping(L);
    L.append(payee + u'=' + payee);
    L.append(QString());
    return true;
}
