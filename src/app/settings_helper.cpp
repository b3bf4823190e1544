/*
 * Holds an INI file's text in TIniContent as sections in file order, each with parallel lists of
 * keys, values and kept flags plus a case-folded index from key to position; sectionIndex_ does
 * the same for section names. Load rebuilds all of this from bytes, Save writes it back, and lines
 * without a key of their own are carried through unchanged; modified_ records whether a save is
 * due. TStorage binds one TIniContent to one file, keeps every plain value in section "main",
 * turns typed values into text and back, and writes the file in Flush only when something changed.
 * Two process-wide stores are made on first use and get their files in InitStorageFiles.
 */
#include "app/settings_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace {

// Plain values of a store go here; a string list also gets a section of its own, "main_" followed
// by its key.
const QString kMain = QStringLiteral("main");

// A line break inside a key or a value would split it into lines of its
// own on the next read (and could even start a section), so it is stored
// as a blank.
QString OneLine(const QString& s)
{
    // Text without a break is returned as it is, with no copy made.
    if (!s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    QString r = s;
    // "\r\n" is replaced first so that a Windows break becomes one blank, not two.
    r.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

// Integer text as the INI component reads it: decimal, or hexadecimal
// after "0x" or "$".
bool ParseIniInteger(const QString& text, int& value)
{
    QString t = rtl::Trim(text);
    // "0x1F" gives 31. Texts up to 0xFFFFFFFF are accepted and wrap through quint32, so
    // "0xFFFFFFFF" gives -1; anything larger is refused.
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        bool ok = false;
        const qint64 v = t.mid(2).toLongLong(&ok, 16);
        if (!ok || v > 0xFFFFFFFFLL)
            return false;
        value = static_cast<int>(static_cast<quint32>(v));
        return true;
    }
    // "$FF" gives 255, with the same 32-bit limit and wrap as the "0x" form.
    if (t.size() > 1 && t[0] == u'$') {
        bool ok = false;
        const qint64 v = t.mid(1).toLongLong(&ok, 16);
        if (!ok || v > 0xFFFFFFFFLL)
            return false;
        value = static_cast<int>(static_cast<quint32>(v));
        return true;
    }
    return rtl::TryStrToInt(t, value);
}

// A floating-point text in the process-wide format (decimal separator of
// the format settings, no thousands separators).
bool ParseIniFloat(const QString& text, double& value)
{
    QString t = rtl::Trim(text);
    if (t.isEmpty())
        return false;
    // With ',' as the separator, "1,5" becomes "1.5" and reads as 1.5, while "1.5" is refused
    // because its '.' is not the separator there.
    const QChar dec = rtl::Settings().DecimalSeparator;
    if (dec != u'.') {
        if (t.contains(u'.'))
            return false;
        t.replace(dec, u'.');
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Texts such as "inf" or "nan" that convert but are not finite are refused, and the caller
    // keeps its default.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// A date text in the process-wide short date format (the order of its
// d, m and y letters), the parts separated by the date separator.
bool ParseIniDate(const QString& text, TDate& value)
{
    const auto& fs = rtl::Settings();
    const QStringList parts = rtl::Trim(text).split(fs.DateSeparator);
    if (parts.size() != 3)
        return false;
    QString order;
    // Only the first d, m and y letters count, so "dd/MM/yyyy" gives the order "dmy".
    for (QChar c : fs.ShortDateFormat) {
        const QChar l = c.toLower();
        if ((l == u'd' || l == u'm' || l == u'y') && !order.contains(l))
            order += l;
    }
    // A format that lacks one of the three letters falls back to month, day, year.
    if (order.size() != 3)
        order = QStringLiteral("mdy");
    int y = 0, m = 0, d = 0;
    for (int i = 0; i < 3; ++i) {
        int v = 0;
        if (!rtl::TryStrToInt(rtl::Trim(parts[i]), v))
            return false;
        if (order[i] == u'd')
            d = v;
        else if (order[i] == u'm')
            m = v;
        else
            y = v;
    }
    // Two-digit years are windowed: 49 becomes 2049 and 50 becomes 1950.
    if (y < 100)
        y += (y < 50) ? 2000 : 1900;
    TDate dt = 0;
    // Impossible dates such as 31/02 fail here, and the caller then keeps its default.
    if (!rtl::TryEncodeDate(y, m, d, dt))
        return false;
    value = dt;
    return true;
}

}  // namespace

// ------------------------------------------------------------ TIniContent

QString TIniContent::Fold(const QString& s)
{
    // Folding makes "Key" and "KEY" the same entry in every lookup of sections and keys.
    return s.toCaseFolded();
}

void TIniContent::Clear()
{
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();
    modified_ = false;
}

// Kept lines are never indexed, and positions shift after a removal, so the whole index is
// rebuilt.
void TIniContent::Reindex(Section& s)
{
    s.index.clear();
    for (qsizetype i = 0; i < s.keys.size(); ++i)
        if (!s.kept[i])
            s.index.insert(Fold(s.keys[i]), int(i));
}

TIniContent::Section* TIniContent::FindSection(const QString& name)
{
    auto it = sectionIndex_.constFind(Fold(name));
    // The pointer is into sections_ and lasts only until the next section is added or erased.
    return it == sectionIndex_.constEnd() ? nullptr : &sections_[*it];
}

const TIniContent::Section* TIniContent::FindSection(const QString& name) const
{
    auto it = sectionIndex_.constFind(Fold(name));
    return it == sectionIndex_.constEnd() ? nullptr : &sections_[*it];
}

TIniContent::Section& TIniContent::AddSection(const QString& name)
{
    if (Section* s = FindSection(name))
        return *s;
    // A new section goes at the end, and the content counts as modified.
    sections_.append(Section{name, {}, {}, {}, {}});
    sectionIndex_.insert(Fold(name), int(sections_.size()) - 1);
    modified_ = true;
    return sections_.last();
}

void TIniContent::Load(const QByteArray& bytes)
{
    Clear();
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    Section* current = nullptr;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Using "<=" reads a last line that has no break after it; a trailing break only adds one
    // empty line, which is skipped.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = rtl::Trim(text.mid(start, end - start));
        // "\r\n" counts as one break, and a lone "\r" or "\n" also ends a line.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
        if (line.isEmpty())
            continue;
        // "[ Name ]" names section "Name"; a header that repeats an earlier name adds its keys to
        // that earlier section.
        if (line[0] == u'[' && line.endsWith(u']')) {
            current = &AddSection(rtl::Trim(line.mid(1, line.size() - 2)));
            continue;
        }
        // Lines that hold no key of their own (comments, text without "=",
        // a second line of a key, whose first line wins) are kept as read.
        const qsizetype eq = line[0] == u';' ? -1 : line.indexOf(u'=');
        // The key is the text before the first '=', so "a = b = c" has key "a" and value "b = c".
        // A line starting with ';' is a comment and has no key.
        const QString key = eq < 0 ? QString() : rtl::Trim(line.left(eq));
        const QString folded = Fold(key);
        const bool keep = eq < 0 || (current && current->index.contains(folded));
        // Every line before the first section header goes to the preamble as written, key or not,
        // and no read ever sees it.
        if (!current) {
            preamble_.append(line);
            continue;
        }
        if (!keep)
            current->index.insert(folded, int(current->keys.size()));
        // A kept line stores its whole text in keys, with an empty value.
        current->keys.append(keep ? line : key);
        current->values.append(keep ? QString() : rtl::Trim(line.mid(eq + 1)));
        current->kept.append(keep);
    }
    // The AddSection calls above set modified_; clearing it makes a freshly loaded file count as
    // unchanged.
    modified_ = false;
}

QByteArray TIniContent::Save() const
{
    // Lines are written trimmed and ended by "\n"; blank lines are not kept, and one blank line
    // follows the preamble and each section.
    QString out;
    for (const QString& line : preamble_)
        out += line + u'\n';
    if (!preamble_.isEmpty())
        out += u'\n';
    for (const Section& s : sections_) {
        out += u'[' + s.name + QStringLiteral("]\n");
        for (qsizetype i = 0; i < s.keys.size(); ++i)
            out += s.kept[i] ? s.keys[i] + u'\n' : s.keys[i] + u'=' + s.values[i] + u'\n';
        out += u'\n';
    }
    return out.toUtf8();
}

bool TIniContent::ValueExists(const QString& section, const QString& key) const
{
    const Section* s = FindSection(section);
    return s && s->index.contains(Fold(key));
}

bool TIniContent::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

QStringList TIniContent::Keys(const QString& section) const
{
    QStringList keys;
    if (const Section* s = FindSection(section))
        for (qsizetype i = 0; i < s->keys.size(); ++i)
            if (!s->kept[i])
                keys.append(s->keys[i]);
    return keys;
}

QString TIniContent::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const Section* s = FindSection(section);
    if (!s)
        return def;
    auto it = s->index.constFind(Fold(key));
    // A missing section or key gives def; an existing key with an empty value gives the empty
    // string.
    return it == s->index.constEnd() ? def : s->values[*it];
}

void TIniContent::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Section, key and value are each made single-line first. An existing key is changed in place
    // and marks the content modified only when its value differs; a new key goes at the end of its
    // section.
    Section& s = AddSection(OneLine(section));
    const QString k = OneLine(key);
    const QString folded = Fold(k);
    const QString v = OneLine(value);
    auto it = s.index.constFind(folded);
    if (it != s.index.constEnd()) {
        if (s.values[*it] != v) {
            s.values[*it] = v;
            modified_ = true;
        }
        return;
    }
    s.index.insert(folded, int(s.keys.size()));
    s.keys.append(k);
    s.values.append(v);
    s.kept.append(false);
    modified_ = true;
}

void TIniContent::DeleteKey(const QString& section, const QString& key)
{
    Section* s = FindSection(section);
    if (!s)
        return;
    auto it = s->index.constFind(Fold(key));
    if (it == s->index.constEnd())
        return;
    // The later entries move up one place, so the index is rebuilt from scratch.
    const int pos = *it;
    s->keys.removeAt(pos);
    s->values.removeAt(pos);
    s->kept.removeAt(pos);
    Reindex(*s);
    modified_ = true;
}

void TIniContent::EraseSection(const QString& section)
{
    auto it = sectionIndex_.constFind(Fold(section));
    if (it == sectionIndex_.constEnd())
        return;
    // The sections after the erased one shift down, so every position in sectionIndex_ is rebuilt.
    sections_.removeAt(*it);
    modified_ = true;
    sectionIndex_.clear();
    for (qsizetype i = 0; i < sections_.size(); ++i)
        sectionIndex_.insert(Fold(sections_[i].name), int(i));
}

// ---------------------------------------------------------------- TStorage

TStorage::TStorage() = default;

// Destroying a store flushes its unsaved changes to its file.
TStorage::~TStorage()
{
    CloseFile();
}

void TStorage::CloseFile()
{
    if (!FIni)
        return;
    QString unwritten;  // a close has no one to tell; an explicit Flush reports
    Flush(unwritten);
    FIni.reset();
}

bool TStorage::AssignFile(const QString& aFileName, QString& error)
{
    // The previous file is flushed and released before the new name is taken.
    CloseFile();
    FIniFileName = aFileName;
    // Only a regular file is read and later replaced: a folder, a FIFO or a
    // device under the settings name is left alone (opening a FIFO would
    // wait for a writer), and so is a file that cannot be read, which an
    // empty store would otherwise overwrite.
    const QFileInfo info(aFileName);
    QString reason;
    QByteArray bytes;
    if (info.exists() && !info.isFile())
        reason = QStringLiteral("The settings file \"%1\" is not a regular file").arg(aFileName);
    else if (info.exists() && !rtl::ReadWholeFile(aFileName, bytes, reason) && reason.isEmpty())
        reason = QStringLiteral("Cannot read the settings file \"%1\"").arg(aFileName);
    if (!reason.isEmpty()) {
        error = reason + QStringLiteral("; the settings are neither read from nor written to it.");
        return false;
    }
    // A missing or empty file gives an empty store that works normally; the file is created on the
    // first Flush that has changes.
    FIni = std::make_unique<TIniContent>();
    if (!bytes.isEmpty())
        FIni->Load(bytes);
    return true;
}

void TStorage::WriteString(const QString& key, const QString& value)
{
    // A store with no content, never assigned or refused by AssignFile, drops every write, and
    // every read returns its default.
    if (FIni)
        FIni->WriteString(kMain, key, value);
}

void TStorage::WriteInteger(const QString& key, int value)
{
    WriteString(key, QString::number(value));
}

void TStorage::WriteBoolean(const QString& key, bool value)
{
    // Booleans are stored as "1" or "0". ReadBoolean reads them as integers, so any nonzero
    // integer text, such as "2" or "$1", reads as true.
    WriteString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TStorage::WriteDate(const QString& key, TDate value)
{
    // Dates are written in the process-wide short date format and parsed with it again; if the
    // format changes in between, ReadDate may return the default.
    WriteString(key, rtl::DateToStr(value));
}

void TStorage::WriteFloat(const QString& key, double value)
{
    WriteString(key, rtl::FloatToStr(value));
}

QString TStorage::ReadString(const QString& key, const QString& value) const
{
    if (!FIni)
        return value;
    return FIni->ReadString(kMain, key, value);
}

bool TStorage::ReadBoolean(const QString& key, bool value) const
{
    if (!FIni || !FIni->ValueExists(kMain, key))
        return value;
    return ReadInteger(key, value ? 1 : 0) != 0;
}

int TStorage::ReadInteger(const QString& key, int value) const
{
    if (!FIni || !FIni->ValueExists(kMain, key))
        return value;
    int v = 0;
    // Text that does not parse returns the caller's default, not 0.
    return ParseIniInteger(FIni->ReadString(kMain, key, QString()), v) ? v : value;
}

TDate TStorage::ReadDate(const QString& key, TDate value) const
{
    if (!FIni || !FIni->ValueExists(kMain, key))
        return value;
    TDate v = 0;
    return ParseIniDate(FIni->ReadString(kMain, key, QString()), v) ? v : value;
}

double TStorage::ReadFloat(const QString& key, double value) const
{
    if (!FIni || !FIni->ValueExists(kMain, key))
        return value;
    double v = 0;
    return ParseIniFloat(FIni->ReadString(kMain, key, QString()), v) ? v : value;
}

void TStorage::WriteStringList(const QString& key, const QStringList& value)
{
    if (!FIni)
        return;
    // The count goes under the key itself and the items under numbered keys of their own section.
    // For example, {"a","b"} under "Recent" gives Recent=2 in "main" and 0=a, 1=b in
    // "main_Recent". An empty list removes the count key.
    if (!value.isEmpty())
        FIni->WriteString(kMain, key, QString::number(value.size()));
    else
        FIni->DeleteKey(kMain, key);
    const QString section = kMain + u'_' + key;
    // The old items are erased first, so a shorter list leaves none of them behind.
    FIni->EraseSection(section);
    for (qsizetype i = 0; i < value.size(); ++i)
        FIni->WriteString(section, QString::number(i), value[i]);
}

void TStorage::ReadStringList(const QString& key, QStringList& value) const
{
    if (!FIni)
        return;
    // The list is cleared even when no count is stored, so the caller never gets leftover items.
    value.clear();
    const int count = ReadInteger(key, 0);
    if (count <= 0)
        return;
    const QString section = kMain + u'_' + key;
    const QStringList keys = FIni->Keys(section);
    // The items are read by number from 0 to count-1. Missing or empty items are skipped, so the
    // list can come out shorter than its count.
    if (count <= keys.size()) {
        value.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString item = FIni->ReadString(section, QString::number(i), QString());
            if (!item.isEmpty())
                value.append(item);
        }
        return;
    }
    // More items counted than the section holds: only the keys that are
    // there are read, in the order of their numbers.
    QList<int> numbers;
    for (const QString& k : keys) {
        bool ok = false;
        const int i = k.toInt(&ok);
        // Only exact decimal numbers below the count are taken; "01", "+1" and "x" are not. With
        // count 5 and keys "0", "3" and "x", items 0 and 3 are read.
        if (ok && i >= 0 && i < count && QString::number(i) == k)
            numbers.append(i);
    }
    std::sort(numbers.begin(), numbers.end());
    for (int i : numbers) {
        const QString item = FIni->ReadString(section, QString::number(i), QString());
        if (!item.isEmpty())
            value.append(item);
    }
}

void TStorage::DeleteValue(const QString& key)
{
    if (FIni)
        FIni->DeleteKey(kMain, key);
}

bool TStorage::ValueStored(const QString& key) const
{
    return FIni && FIni->ValueExists(kMain, key);
}

bool TStorage::Flush(QString& error, bool evenUnchanged)
{
    // Without content there is nothing to write and the call succeeds; evenUnchanged rewrites the
    // file even when nothing changed.
    if (!FIni || (!FIni->Modified() && !evenUnchanged))
        return true;
    // On a failed write the content stays modified, so the next Flush tries again.
    if (!rtl::WriteFileAtomically(FIniFileName, FIni->Save(), error))
        return false;
    FIni->ClearModified();
    return true;
}

void TStorage::Reload()
{
    CloseFile();
    QString refused;  // the store then works without its file, as at start
    AssignFile(FIniFileName, refused);
}

QString TStorage::StorageFolder() const
{
    return rtl::ExtractFilePath(FIniFileName);
}

QString TStorage::StorageSubfolder(const QString& foldername) const
{
    QString folder = StorageFolder();
    // Without a file there is no folder to put the subfolder in; it is
    // then taken relative to the working folder, never at the root.
    if (!folder.isEmpty())
        folder = rtl::IncludeTrailingPathDelimiter(folder);
    // With no file name the folder is just foldername plus a delimiter, which is relative to the
    // working folder.
    folder += foldername;
    folder = rtl::IncludeTrailingPathDelimiter(folder);
    // The subfolder is created when missing, so asking for a profile name can create folders.
    if (!rtl::DirectoryExists(folder))
        rtl::ForceDirectories(folder);
    return folder;
}

QString TStorage::ProfileFileName(const QString& foldername, const QString& profilename,
                                  const QString& fileextension) const
{
    return StorageSubfolder(foldername) + profilename + fileextension;
}

bool TStorage::ProfileExists(const QString& foldername, const QString& profilename,
                             const QString& fileextension) const
{
    return QFileInfo(ProfileFileName(foldername, profilename, fileextension)).isFile();
}

QString TStorage::NewProfileName(const QString& foldername, const QString& profilename,
                                 const QString& fileextension) const
{
    // This returns the first numbered name that has no file: with "Bank1" and "Bank2" present, it
    // returns "Bank3".
    for (int n = 1;; ++n) {
        const QString name = profilename + QString::number(n);
        if (!ProfileExists(foldername, name, fileextension))
            return name;
    }
}

void TStorage::UpdateProfileList(const QString& foldername, const QString& fileextension,
                                 QStringList& Profiles, const QString& DefaultValue,
                                 const QString& IfEmptyValue) const
{
    Profiles.clear();
    const QString folder = StorageSubfolder(foldername);
    QDir dir(folder);
    // Letter case counts, as it does when a listed profile is opened:
    // "Bank.CSVMAP" is not the file of a profile named "Bank".
    const QFileInfoList entries = dir.entryInfoList(
        QStringList{QStringLiteral("*") + fileextension},
        QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Unsorted);
    for (const QFileInfo& fi : entries) {
        QString name = fi.fileName();
        name.chop(fileextension.size());
        // A file whose lower-cased name equals DefaultValue or IfEmptyValue is left out here, so
        // neither name can appear twice.
        const QString lower = rtl::LowerCase(name);
        if (lower == DefaultValue || lower == IfEmptyValue)
            continue;
        Profiles.append(name);
    }
    // The other names keep the order the folder listed them in. A non-empty DefaultValue always
    // goes first, while IfEmptyValue goes in only when no profile was found.
    if (!DefaultValue.isEmpty())
        Profiles.insert(0, DefaultValue);
    else if (Profiles.isEmpty() && !IfEmptyValue.isEmpty())
        Profiles.insert(0, IfEmptyValue);
}

// ------------------------------------------------------- process-wide stores

namespace {

std::unique_ptr<TStorage>& AppStorageHolder()
{
    static std::unique_ptr<TStorage> s;
    return s;
}

std::unique_ptr<TStorage>& CompanyStorageHolder()
{
    static std::unique_ptr<TStorage> s;
    return s;
}

}  // namespace

TStorage& AppStorage()
{
    auto& s = AppStorageHolder();
    if (!s)
        s = std::make_unique<TStorage>();
    return *s;
}

TStorage& CompanyStorage()
{
    auto& s = CompanyStorageHolder();
    if (!s)
        s = std::make_unique<TStorage>();
    return *s;
}

// Each store's destructor flushes its unsaved changes before the store is released.
void FreeStorages()
{
    AppStorageHolder().reset();
    CompanyStorageHolder().reset();
}

QString ApplicationSupportFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to "~/.config".
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return rtl::IncludeTrailingPathDelimiter(base);
}

bool InitStorageFiles(const QString& internalName, QString& error)
{
    QStringList reasons;
    QString reason;
    QString base = ApplicationSupportFolder();
    QString company = base;
    const QString maker = QStringLiteral("Brivent/");
    // The program's file is used directly in the config folder when it already exists there;
    // otherwise it goes in the maker subfolder, which is created as needed. With an empty internal
    // name, the program's store gets no file.
    if (!internalName.isEmpty()) {
        const QString file = internalName + QStringLiteral(".ini");
        if (!rtl::FileExists(base + file)) {
            base += maker;
            if (!rtl::DirectoryExists(base))
                rtl::ForceDirectories(base);
        }
        if (!AppStorage().AssignFile(base + file, reason))
            reasons.append(reason);
    }
    const QString file = QStringLiteral("brivent.ini");
    // The maker-wide file is placed by the same rule as the program's file.
    if (!rtl::FileExists(company + file)) {
        company += maker;
        if (!rtl::DirectoryExists(company))
            rtl::ForceDirectories(company);
    }
    if (!CompanyStorage().AssignFile(company + file, reason))
        reasons.append(reason);
    if (reasons.isEmpty())
        return true;
    // Both refusals are joined by a line break, and a refused store keeps working without its
    // file.
    error = reasons.join(u'\n');
    return false;
}
