// Settings files: a small UTF-8 INI store held in memory (section "main"
// for single values, "main_" + name for the items of a list), the two
// process-wide stores (the program's own file and the maker-wide
// "brivent.ini") and the profile files kept beside the program's file.
#pragma once

#include "model/rtl.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// The INI content: sections in file order, each with its keys in file
// order. Section and key names are matched without regard to case.
// Comment lines, lines before the first section and other lines that hold
// no key of their own are kept where they stood and written back as they
// were read.
class TIniContent {
public:
    void Clear();
    // Parses the text of an INI file (a UTF-8 byte-order mark is skipped;
    // lines may end in LF, CR or CR LF).
    void Load(const QByteArray& bytes);
    // The whole content as file text (UTF-8, LF line breaks).
    QByteArray Save() const;
    // Whether a write, deletion or erasure changed the content since it
    // was loaded (or since ClearModified).
    bool Modified() const { return modified_; }
    void ClearModified() { modified_ = false; }

    bool ValueExists(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;
    // The keys of a section, in file order (none when it does not exist).
    QStringList Keys(const QString& section) const;
    // The stored text, or `def` when the key does not exist.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

private:
    struct Section {
        QString name;
        QStringList keys;    // a kept line (comment) stands here whole ...
        QStringList values;
        QList<bool> kept;    // ... marked true, with an empty value
        QHash<QString, int> index;  // folded key -> position in keys
    };
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;
    Section& AddSection(const QString& name);
    static QString Fold(const QString& s);
    static void Reindex(Section& s);

    QStringList preamble_;  // kept lines before the first section
    QList<Section> sections_;
    QHash<QString, int> sectionIndex_;  // folded name -> position
    bool modified_ = false;
};

// One settings file held in memory; every typed call addresses the
// section "main". Without a file all calls are accepted: writes do
// nothing and reads give their defaults.
class TStorage {
public:
    TStorage();
    ~TStorage();  // writes the file
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    QString FileName() const { return FIniFileName; }
    // Writes and closes the current file, then opens `aFileName` (its
    // content is loaded when the file exists; nothing is written yet).
    // A name that exists but is not a regular file (a folder, a FIFO, a
    // device), or a file that cannot be read, is refused: false with the
    // reason in `error`, and the store then works without a file (reads
    // give their defaults, nothing is ever written there).
    bool AssignFile(const QString& aFileName, QString& error);

    void WriteString(const QString& key, const QString& value);
    void WriteInteger(const QString& key, int value);
    void WriteBoolean(const QString& key, bool value);
    void WriteDate(const QString& key, TDate value);
    void WriteFloat(const QString& key, double value);

    QString ReadString(const QString& key, const QString& value) const;
    bool ReadBoolean(const QString& key, bool value) const;
    int ReadInteger(const QString& key, int value) const;
    TDate ReadDate(const QString& key, TDate value) const;
    double ReadFloat(const QString& key, double value) const;

    void WriteStringList(const QString& key, const QStringList& value);
    // Fills `value` with the non-empty stored items, however many were
    // written; without a file the list is left as it is. A stored count
    // larger than the items its section holds (a damaged or forged file)
    // costs no more than reading the items that are there.
    void ReadStringList(const QString& key, QStringList& value) const;

    void DeleteValue(const QString& key);
    bool ValueStored(const QString& key) const;

    // Writes the whole content to the file (through a temporary file and
    // a rename) when a value changed since it was read or last written,
    // or always with `evenUnchanged` (which creates a missing file).
    // True on success, when nothing changed or when there is no file; else
    // false with the reason in `error`.
    bool Flush(QString& error, bool evenUnchanged = false);
    // Writes the file and opens it anew.
    void Reload();

    // Folder of the file, with its trailing "/".
    QString StorageFolder() const;
    // StorageFolder + foldername + "/", created when missing.
    QString StorageSubfolder(const QString& foldername) const;
    QString ProfileFileName(const QString& foldername, const QString& profilename,
                            const QString& fileextension) const;
    bool ProfileExists(const QString& foldername, const QString& profilename,
                       const QString& fileextension) const;
    QString NewProfileName(const QString& foldername, const QString& profilename,
                           const QString& fileextension) const;
    // Fills Profiles with the names of the profile files found (see the
    // rule of DefaultValue and IfEmptyValue in the implementation).
    void UpdateProfileList(const QString& foldername, const QString& fileextension,
                           QStringList& Profiles, const QString& DefaultValue,
                           const QString& IfEmptyValue) const;

private:
    void CloseFile();
    bool HasFile() const { return FIni != nullptr; }

    QString FIniFileName;
    std::unique_ptr<TIniContent> FIni;
};

// The Application Support folder of this platform: $XDG_CONFIG_HOME, or
// ~/.config when that is not set; with a trailing "/".
QString ApplicationSupportFolder();

// Places the two settings files: directly in the Application Support
// folder when the file already lies there, else in its subfolder
// "Brivent" (created when missing). False, with the reasons in `error`
// (one line each), when a store refused its file (see AssignFile).
bool InitStorageFiles(const QString& internalName, QString& error);

// The program's own settings store and the maker-wide one; made on first
// call and kept until FreeStorages (or the end of the process).
TStorage& AppStorage();
TStorage& CompanyStorage();
// Frees both stores, which writes their files.
void FreeStorages();
