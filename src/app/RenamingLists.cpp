/*
 * Keeps five renaming lists of name=value entries per named profile, each profile stored in its
 * own settings file through a TStorage. RenamingListTable drives every load, cleanup and save, in
 * its row order, and gives each list's storage key. InitRenamingsStorage loads a profile and gives
 * later saves a file to write to. SetCell saves at once, while the popup additions stay in memory
 * until the next save. Beside each list, a count of its case-folded names answers HasEntryFor, and
 * a shape marker lets AddPayee place each new entry without sorting the whole list again.
 */
#include "app/RenamingLists.h"

#include "app/settings_helper.h"
#include "formats/CSVParser.h"
#include "model/EnumTable.h"
#include "model/rtl.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

// Rows are in enum order; only the first three set FromSettings, so a new profile takes over the
// payee, payee-category and category lists from the settings file, while the other two are read
// from the new profile file.
constexpr std::array<TRenamingListInfo, RenamingListCount> RenamingListTable = {{
    {rlPayee, "payeemapping", "PayeeMappingView", "Name (payee/r)", "New Name", true},
    {rlPayeeCategory, "payeecategorymapping", "PayeeCategoryMappingView", "Name (payee/r)", "Category", true},
    {rlCategory, "categorymapping", "CategoryMappingView", "Category", "New Category", true},
    {rlSecurityName, "securitynamemapping", "SecurityNameMappingView", "Security Name", "New Security Name",
     false},
    {rlInvestmentAction, "investmentactionmapping", "InvestmentActionMappingView", "Investment Action",
     "New Investment Action", false},
}};
static_assert(KeyedByEnum(RenamingListTable, RenamingListCount,
                          [](const TRenamingListInfo& info) { return info.List; }),
              "one row per renaming list, in its order");

const QString TRenamings::ProfileFolder = QStringLiteral("CSV Mappings");
const QString TRenamings::ProfileExtension = QStringLiteral(".pcmap");
const QString TRenamings::DefaultProfile = QStringLiteral("default");

namespace {

const QString kKind = QStringLiteral("renaming profile");

QString Key(const TRenamingListInfo& info)
{
    return QString::fromLatin1(info.Key);
}

// The name of an entry as CompareStarredNames compares it: without one
// leading and one trailing "*".
QStringView StarredName(const QString& entry)
{
    // Everything from the first "=" on is ignored; an entry without "=" has an empty name and so
    // compares before any named entry. Example: "*Shop*=Food" gives "Shop".
    const qsizetype eq = entry.indexOf(u'=');
    QStringView s = eq < 0 ? QStringView() : QStringView(entry).left(eq);
    if (s.startsWith(u'*'))
        s = s.mid(1);
    if (s.endsWith(u'*'))
        s.chop(1);
    return s;
}

QChar AsciiUpper(QChar c)
{
    // Only a to z are shifted, by 32 code units; other letters compare by their code unit, so "é"
    // and "É" differ.
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

// Ordinal comparison with ASCII letters upper-cased; no copies, since the
// popup commands clean a list once for every payee they add.
int CompareStarred(const QString& a, const QString& b)
{
    // Compared one code unit at a time; on a common prefix the shorter name comes first. Example:
    // "*abc=" against "ABD=x" compares "ABC" with "ABD" and gives -1; "Ab=" sorts before "Abc=".
    const QStringView x = StarredName(a), y = StarredName(b);
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar cx = AsciiUpper(x[i]), cy = AsciiUpper(y[i]);
        if (cx != cy)
            return cx.unicode() < cy.unicode() ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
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
    // Empty only before the first InitRenamingsStorage, which always leaves a store in place, even
    // when it fails.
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
    // Lists, name counts and shapes are reset together, so no stale count or order claim survives.
    for (QStringList& l : FLists)
        l.clear();
    for (QHash<QString, int>& n : FNames)
        n.clear();
    FShapes.fill(lsUnknown);
}

void TRenamings::SetList(TRenamingList l, const QStringList& entries)
{
    FLists[size_t(l)] = entries;
    // Unknown because the entries are taken uncleaned; the name index is rebuilt to match them.
    FShapes[size_t(l)] = lsUnknown;
    RebuildIndex(l);
}

void TRenamings::IndexName(TRenamingList l, const QString& entry, int delta)
{
    // An entry with "=" counts under its name, one without under its whole text; the name is
    // case-folded whole, stars included, so "*Shop*=x" counts under "*shop*".
    const QString name = entry.contains(u'=') ? EntryName(entry) : entry;
    if (name.isEmpty())
        return;
    QHash<QString, int>& names = FNames[size_t(l)];
    const QString key = name.toCaseFolded();
    // An absent key reads as 0, and a count that reaches 0 removes the key. Example: "Shop=A" and
    // "shop=B" give "shop" a count of 2; editing one away leaves 1, so HasEntryFor still finds it.
    const int n = names.value(key) + delta;
    if (n > 0)
        names.insert(key, n);
    else
        names.remove(key);
}

void TRenamings::RebuildIndex(TRenamingList l)
{
    FNames[size_t(l)].clear();
    for (const QString& e : List(l))
        IndexName(l, e, 1);
}

bool TRenamings::InitRenamingsStorage(const QString& profile, QString& error)
{
    QString previousError;
    if (FMappingStorage) {
        // The previous profile is saved first; a failure does not stop the switch, its reason is
        // kept and put in front of any later one.
        SaveRenamings(previousError);
        FMappingStorage.reset();
    }
    FProfile = profile;
    // The new store replaces the old one before any check, so every outcome below leaves this
    // profile current.
    FMappingStorage = std::make_unique<TStorage>();
    ClearLists();
    // On failure each list, though empty, is still cleaned, so each holds the one blank entry a
    // cleaned list ends with.
    auto fail = [&](const QString& reason) {
        for (QStringList& l : FLists)
            CleanupMapping(l);
        error = previousError.isEmpty() ? reason : previousError + u'\n' + reason;
        return false;
    };
    if (QString refusal; !CheckProfileName(profile, kKind, refusal))
        return fail(refusal);
    const QString file = FileOf(profile);
    // Checked before AssignFile, so the choice below between the settings file and the profile
    // file follows whether the file was there beforehand.
    const bool existed = QFileInfo::exists(file);
    QString reason;
    if (!FMappingStorage->AssignFile(file, reason))
        return fail(reason);
    for (const TRenamingListInfo& info : RenamingListTable) {
        // A new profile copies each FromSettings list from the program's settings into its store;
        // other lists, and all lists of an existing file, are read from the profile file.
        if (!existed && info.FromSettings) {
            FSettings.ReadStringList(Key(info), FLists[size_t(info.List)]);
            FMappingStorage->WriteStringList(Key(info), List(info.List));
        } else {
            FMappingStorage->ReadStringList(Key(info), FLists[size_t(info.List)]);
        }
    }
    // A new profile's file is written at once, so it exists from here on.
    if (!existed)
        FMappingStorage->Flush(reason, true);
    // Cleaning comes before indexing, so the name counts match the lists as shown and the shape
    // can be marked clean.
    for (const TRenamingListInfo& info : RenamingListTable) {
        CleanupMapping(FLists[size_t(info.List)]);
        FShapes[size_t(info.List)] = lsClean;
        RebuildIndex(info.List);
    }
    // Here reason can only hold the flush error of a new profile, since AssignFile failures
    // returned above. Messages stack with the previous profile's save error first, one per line.
    if (!reason.isEmpty())
        reason = QStringLiteral("The renaming profile \"%1\" could not be written: %2").arg(file, reason);
    if (!previousError.isEmpty())
        reason = reason.isEmpty() ? previousError : previousError + u'\n' + reason;
    if (reason.isEmpty())
        return true;
    // A failed write still leaves the loaded lists in place; only the result and error report it.
    error = reason;
    return false;
}

bool TRenamings::SaveRenamings(QString& error)
{
    if (!FMappingStorage)
        return true;
    // All five lists are written each time, trailing blank entries included.
    for (const TRenamingListInfo& info : RenamingListTable)
        FMappingStorage->WriteStringList(Key(info), List(info.List));
    QString reason;
    if (FMappingStorage->Flush(reason))
        return true;
    error = QStringLiteral("The renaming profile \"%1\" could not be written: %2")
                .arg(FMappingStorage->FileName(), reason);
    return false;
}

bool TRenamings::CheckSaveAsName(const QString& name, QString& refusal) const
{
    if (!CheckProfileName(name, kKind, refusal))
        return false;
    // Lower-casing refuses "Default" or "DEFAULT" as well, unless the name leads to the current
    // profile's own file.
    if (rtl::LowerCase(name) == DefaultProfile && FileOf(name) != ProfileFile()) {
        refusal = QStringLiteral("The name \"%1\" is kept for the default renaming profile; please "
                                 "choose another profile name.")
                      .arg(name);
        return false;
    }
    return true;
}

bool TRenamings::ReplacesOtherProfile(const QString& name) const
{
    // A refused name gives false; SaveAs reports the refusal itself.
    if (QString refusal; !CheckProfileName(name, kKind, refusal))
        return false;
    const QString file = FileOf(name);
    // isFile leaves out a folder of that name.
    return file != ProfileFile() && QFileInfo(file).isFile();
}

bool TRenamings::SaveAs(const QString& name, QString& error)
{
    if (!CheckSaveAsName(name, error))
        return false;
    const QString file = FileOf(name);
    // Saving under the current profile's own file is an ordinary save.
    if (file == ProfileFile())
        return SaveRenamings(error);
    {
        // The new file is written first: when that fails, the profile that
        // was current stays current.
        auto store = std::make_unique<TStorage>();
        // AssignFile fills error itself; nothing has changed yet.
        if (!store->AssignFile(file, error))
            return false;
        for (const TRenamingListInfo& info : RenamingListTable)
            store->WriteStringList(Key(info), List(info.List));
        if (QString reason; !store->Flush(reason, true)) {
            // The new store is dropped at the end of this block, and the current profile is
            // untouched.
            error = QStringLiteral("The renaming profile \"%1\" could not be written: %2").arg(file, reason);
            return false;
        }
        // The profile that was current keeps what it last saved: changes
        // not saved yet go into the new profile only. Its store holds
        // nothing unwritten, so dropping it writes nothing.
        FMappingStorage = std::move(store);
        FProfile = name;
    }
    return true;
}

QString TRenamings::EntryName(const QString& entry)
{
    const qsizetype i = entry.indexOf(u'=');
    // Splits at the first "=" only: "a=b=c" has name "a" and value "b=c", "=x" has name "" and
    // value "x".
    return i < 0 ? QString() : entry.left(i);
}

QString TRenamings::EntryValue(const QString& entry)
{
    const qsizetype i = entry.indexOf(u'=');
    return i < 0 ? QString() : entry.mid(i + 1);
}

int TRenamings::CompareStarredNames(const QString& a, const QString& b)
{
    return CompareStarred(a, b);
}

void TRenamings::CleanupMapping(QStringList& L)
{
    // Only "" and a bare "=" go; an entry such as "x=" with a name but no value stays. The old
    // trailing blank is removed here too, so exactly one is appended at the end.
    L.removeIf([](const QString& e) { return e.isEmpty() || e == QStringLiteral("="); });
    auto less = [](const QString& x, const QString& y) { return CompareStarred(x, y) < 0; };
    // The popup commands clean a sorted list with one entry added at its
    // end: that entry is put in its place; anything else is sorted whole.
    const auto unsorted = std::is_sorted_until(L.begin(), L.end(), less);
    // Example: A, C, B is sorted up to its last entry, so B is taken out and put back after any
    // equal names, giving A, B, C without a full sort. The size check comes first, so end()-1 is
    // never formed for an empty list.
    if (L.size() > 1 && unsorted == L.end() - 1) {
        const QString last = L.takeLast();
        L.insert(std::upper_bound(L.begin(), L.end(), last, less), last);
    } else if (unsorted != L.end()) {
        // stable_sort keeps entries with equal names in their previous order.
        std::stable_sort(L.begin(), L.end(), less);
    }
    L.append(QString());
}

QString TRenamings::Cell(TRenamingList l, int entry, int column) const
{
    const QStringList& L = List(l);
    if (entry < 0 || entry >= L.size())
        return QString();
    // An entry without "=" shows empty in both columns.
    return column == 0 ? EntryName(L.at(entry)) : EntryValue(L.at(entry));
}

bool TRenamings::SetCell(TRenamingList l, int entry, int column, const QString& text, QString& error)
{
    QStringList& L = FLists[size_t(l)];
    if (entry < 0 || entry >= L.size())
        return false;
    // Editing the final blank row appends a new blank, so one always stays at the end.
    if (entry == L.size() - 1)
        L.append(QString());  // a blank row stays below the edited one
    const QString old = L.at(entry);
    // The other half of the entry is kept. Example: "Shop=Food", column 1, "Groceries" gives
    // "Shop=Groceries"; an entry without "=" becomes "text=" or "=text".
    L[entry] = column == 0 ? text + u'=' + EntryValue(old) : EntryName(old) + u'=' + text;
    // Old name out, new name in, so the counts stay exact even when the name is unchanged.
    IndexName(l, old, -1);
    IndexName(l, L.at(entry), 1);
    // An edit may break the order, so the next addition does a full cleanup.
    FShapes[size_t(l)] = lsUnknown;
    PayeeCategoryViewDirty = true;
    // The save result goes only into error; the cell stays set and true is returned.
    SaveRenamings(error);
    return true;
}

bool TRenamings::HasEntryFor(TRenamingList l, const QString& payee) const
{
    // An exact case-folded match on the whole name: a starred name such as "*Shop*" is matched
    // only by that same text, not as a pattern.
    return FNames[size_t(l)].contains(payee.toCaseFolded());
}

void TRenamings::AddPayee(TRenamingList l, const QString& entry)
{
    QStringList& L = FLists[size_t(l)];
    // The same as cleaning the list, without sorting it all again for
    // every payee of a long selection.
    if (FShapes[size_t(l)] == lsOneAdded) {
        // The list is sorted entries, "", the added entry, "": the final blank, the added entry
        // and the old blank come off, then the entry goes back in after equal names, where
        // CleanupMapping would put it. Example: A, C, "", B, "" becomes A, B, C, "".
        L.removeLast();
        const QString added = L.takeLast();
        L.removeLast();
        L.insert(std::upper_bound(L.begin(), L.end(), added,
                                  [](const QString& x, const QString& y) { return CompareStarred(x, y) < 0; }),
                 added);
        L.append(QString());
    } else if (FShapes[size_t(l)] != lsClean) {
        // An unknown order needs a full cleanup; a clean list is already in shape.
        CleanupMapping(L);
    }
    // After the new entry and its blank the list is in the one-added shape again.
    FShapes[size_t(l)] = lsOneAdded;
    L.append(entry);
    L.append(QString());
    // Counted at once, so the same payee is refused on the next call before any cleanup.
    IndexName(l, entry, 1);
}

bool TRenamings::AddPayeeToCategoryMapping(const QString& payee)
{
    if (payee.isEmpty() || HasEntryFor(rlPayeeCategory, payee))
        return false;
    // "payee=" is counted under the payee, so a second call with the same payee in any case
    // returns false.
    AddPayee(rlPayeeCategory, payee + u'=');
    return true;
}

bool TRenamings::AddPayeeToPayeeMapping(const QString& payee)
{
    if (payee.isEmpty() || HasEntryFor(rlPayee, payee))
        return false;
    // The new entry maps the payee to itself until its value is edited.
    AddPayee(rlPayee, payee + u'=' + payee);
    return true;
}
