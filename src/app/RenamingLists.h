// The renaming lists of the main window: five lists of old=new entries
// (payees, payee to category, categories, security names, investment
// actions), kept per named renaming profile, a settings file
// "<name>.pcmap" in the folder "CSV Mappings" beside the program's
// settings file. No conversion step reads them; they are shown, edited and
// stored.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class TStorage;

enum TRenamingList : int {
    rlPayee,
    rlPayeeCategory,
    rlCategory,
    rlSecurityName,
    rlInvestmentAction,
    RenamingListCount
};

// What the program knows about each list, in the order the lists are
// loaded, cleaned and saved.
struct TRenamingListInfo {
    TRenamingList List;
    // Its key in a profile file (and in the program's settings file, from
    // which a first start takes the lists over).
    const char* Key;
    // Object name of the grid that shows it.
    const char* ViewName;
    // Header captions of the grid's two columns.
    const char* NameCaption;
    const char* ValueCaption;
    // Taken over from the program's settings file when the profile file
    // does not exist yet.
    bool FromSettings;
};
extern const std::array<TRenamingListInfo, RenamingListCount> RenamingListTable;

class TRenamings {
public:
    static const QString ProfileFolder;     // "CSV Mappings"
    static const QString ProfileExtension;  // ".pcmap"
    static const QString DefaultProfile;    // "default"

    // `settings` is the program's settings store: its folder holds the
    // profile folder, and a first start takes three lists over from it.
    explicit TRenamings(TStorage& settings);
    ~TRenamings();
    TRenamings(const TRenamings&) = delete;
    TRenamings& operator=(const TRenamings&) = delete;

    // The lists change only through the calls below, which keep an index
    // of their names.
    const QStringList& List(TRenamingList l) const { return FLists[size_t(l)]; }
    const QStringList& PayeeMapping() const { return List(rlPayee); }
    const QStringList& PayeeCategoryMapping() const { return List(rlPayeeCategory); }
    const QStringList& CategoryMapping() const { return List(rlCategory); }
    const QStringList& SecurityNameMapping() const { return List(rlSecurityName); }
    const QStringList& InvestmentActionMapping() const { return List(rlInvestmentAction); }
    // Replaces a list as it is (not cleaned).
    void SetList(TRenamingList l, const QStringList& entries);

    // Set when a list or the profile changed; whoever shows the
    // transactions refreshes them and clears it.
    bool PayeeCategoryViewDirty = false;

    // The current profile's name and file (empty before the first load).
    QString CurrentProfile() const { return FProfile; }
    QString ProfileFile() const;
    // The profile folder, with its trailing "/" (created when missing).
    QString ProfileFolderPath() const;

    // The profile names to offer: the profile files found, in folder
    // order; "default" alone when there is none (a file named like it is
    // never listed).
    QStringList UpdateProfileList() const;

    // Saves the lists into the current profile (when there is one), then
    // makes `profile` current and loads its lists. A profile without a
    // file gets one, holding the payee, payee-category and category lists
    // of the program's settings file. False with the reason when the name
    // is refused or its file cannot be used (the lists are then empty and
    // nothing is written there); a failure to save the previous profile is
    // reported the same way after the switch.
    bool InitRenamingsStorage(const QString& profile, QString& error);
    // Writes the five lists into the current profile's file. True on
    // success (or without a profile), else false with the reason.
    bool SaveRenamings(QString& error);

    // True when `name` may be given to "Save as", else false with the
    // refusal: the rules of profile file names, and "default" (any case)
    // only for the current profile, since the profile list never shows
    // that file beside others.
    bool CheckSaveAsName(const QString& name, QString& refusal) const;
    // Whether saving as `name` would replace the file of another profile
    // (a name that is no regular file is refused by SaveAs instead).
    bool ReplacesOtherProfile(const QString& name) const;
    // Makes `name` current and writes the lists into its file; the profile
    // that was current keeps what it last saved (changes not saved yet go
    // into the new profile only). False with the reason when the
    // name is refused or its file cannot be used; the current profile then
    // stays as it was.
    bool SaveAs(const QString& name, QString& error);

    // Removes the empty entries and those that are exactly "=", sorts with
    // CompareStarredNames (equal names keep their order) and appends one
    // empty entry.
    static void CleanupMapping(QStringList& L);
    // Compares the names of two entries without regard to the case of
    // ASCII letters, each without one leading and one trailing "*".
    static int CompareStarredNames(const QString& a, const QString& b);
    // An entry's name is the text before its first "=", its value the text
    // after it; an entry without "=" has neither.
    static QString EntryName(const QString& entry);
    static QString EntryValue(const QString& entry);

    // Column 0 is an entry's name, column 1 its value; empty outside the
    // list.
    QString Cell(TRenamingList l, int entry, int column) const;
    // Sets one cell of an entry of the list (the last, blank entry gets a
    // new blank one after it), marks the lists changed and saves them.
    // False when `entry` is outside the list; the reason of a failed save
    // goes into `error` (the cell is set all the same).
    bool SetCell(TRenamingList l, int entry, int column, const QString& text, QString& error);

    // The grid's popup commands. A payee that is empty or already has an
    // entry of its own is not added again; otherwise the list is cleaned
    // and "payee=" (category list) or "payee=payee" (payee list) and an
    // empty entry are appended. True when something was added.
    bool AddPayeeToCategoryMapping(const QString& payee);
    bool AddPayeeToPayeeMapping(const QString& payee);

private:
    bool HasEntryFor(TRenamingList l, const QString& payee) const;
    void AddPayee(TRenamingList l, const QString& entry);
    QString FileOf(const QString& profile) const;
    void ClearLists();
    // The names of a list (case-folded, empty names left out) with the
    // number of entries of each, so that the popup commands find a payee
    // without walking the list for every row.
    void IndexName(TRenamingList l, const QString& entry, int delta);
    void RebuildIndex(TRenamingList l);

    TStorage& FSettings;
    std::array<QStringList, RenamingListCount> FLists;
    std::array<QHash<QString, int>, RenamingListCount> FNames;
    // What is known of a list's order: nothing; cleaned (sorted, one blank
    // entry at the end); or cleaned and then given one entry by a popup
    // command (sorted, "", that entry, "").
    enum TListShape { lsUnknown, lsClean, lsOneAdded };
    std::array<TListShape, RenamingListCount> FShapes{};
    std::unique_ptr<TStorage> FMappingStorage;
    QString FProfile;
};
