// TCSVConfig: defaults, the ".csvmap" profile files, split accessors and
// the list of mapped columns.
#include "formats/CSVParser.h"

#include "formats/CSVFields.h"
#include "model/DateHelper.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/rtl.h"

#include <QHash>

#include <algorithm>

namespace {

// Holds the text of the first item of the profile list for the whole process: "[auto]" until
// SetAutoProfileName replaces it, after which every later AutoProfileName call returns the new
// text.
QString& AutoProfileLabel()
{
    static QString label = QStringLiteral("[auto]");
    return label;
}

// The byte order mark: SaveCSVConfig writes it before the first line, and LoadCSVConfig drops one
// leading copy of it before splitting lines.
const QString kBom = QString(QChar(0xFEFF));

// name=value assignment of a string list: an empty value writes nothing.
void PutValue(QStringList& lines, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        lines.append(key + u'=' + value);
}

}  // namespace

// ------------------------------------------------------------ record

void TCSVConfig::SetSplitCount(int Count)
{
    // A negative count becomes 0, so resize never gets a negative size, and SplitCount always
    // equals SplitFields.size() afterwards.
    Count = std::max(Count, 0);
    SplitCount = Count;
    SplitFields.resize(Count);
}

void ClearCSVConfig(TCSVConfig& Config)
{
    // Every member goes back to its type default first; the lines below then set the defaults a
    // new profile starts from, taking the separator and date format from the current locale
    // settings.
    Config = TCSVConfig();
    Config.CHasHeader = true;
    Config.StartLine = 1;
    Config.CFieldSeparator = rtl::Settings().ListSeparator;
    Config.CDateFormat = TDateHelper::GetCurrentDateFormat();
    Config.ReadyWithoutReview = false;
    Config.SetSplitCount(0);
}

TCSVConfig ResetCSVConfigMapping(const TCSVConfig& Source)
{
    // Only the layout of the file survives (date format, header flag, separator, start line);
    // every column mapping and split group starts empty.
    TCSVConfig result;
    ClearCSVConfig(result);
    result.CDateFormat = Source.CDateFormat;
    result.CHasHeader = Source.CHasHeader;
    result.CFieldSeparator = Source.CFieldSeparator;
    result.StartLine = Source.StartLine;
    return result;
}

QString AutoProfileName() { return AutoProfileLabel(); }
void SetAutoProfileName(const QString& Name) { AutoProfileLabel() = Name; }

// ------------------------------------------------------- profile keys

void WriteCSVConfigKeys(const TCSVConfig& Config, QStringList& Lines)
{
    // Lines is emptied first. The order written is: the fields placed before splits, SPLITCOUNT,
    // the split groups, the fields placed after splits, the layout keys, the fields placed after
    // the layout, then the two fixed pattern lines.
    Lines.clear();
    auto putPlace = [&](TProfileKeyPlace place) {
        for (const TCSVFieldInfo& f : CSVFields())
            if (f.Place == place)
                PutValue(Lines, QString::fromUtf16(f.Key), Config.*f.Member);
    };
    putPlace(TProfileKeyPlace::BeforeSplits);
    // Takes the smaller of SplitCount and the vector size so the loop never indexes past the
    // vector; for example, SplitCount 3 with 2 groups writes SPLITCOUNT=2.
    const int count = std::max(0, std::min<int>(Config.SplitCount, Config.SplitFields.size()));
    Lines.append(QStringLiteral("SPLITCOUNT=") + QString::number(count));
    // Groups are numbered from 1: group 0 writes SPLIT1, SPLITCATEGORY1 and SPLITMEMO1, and each
    // empty part writes no line.
    for (int n = 1; n <= count; ++n) {
        const TSplitField& s = Config.SplitFields[n - 1];
        const QString num = QString::number(n);
        PutValue(Lines, QStringLiteral("SPLIT") + num, s.AmountField);
        PutValue(Lines, QStringLiteral("SPLITCATEGORY") + num, s.CategoryField);
        PutValue(Lines, QStringLiteral("SPLITMEMO") + num, s.MemoField);
    }
    putPlace(TProfileKeyPlace::AfterSplits);
    // HASHEADER and STARTLINE are written even at their default values; when reading, any value
    // other than "1" counts as no header.
    Lines.append(QStringLiteral("HASHEADER=") + (Config.CHasHeader ? u'1' : u'0'));
    Lines.append(QStringLiteral("STARTLINE=") + QString::number(Config.StartLine));
    // A null separator writes no line, so reading the file back keeps the locale separator that
    // ClearCSVConfig sets.
    PutValue(Lines, QStringLiteral("FIELDSEPARATOR"),
             Config.CFieldSeparator.isNull() ? QString() : QString(Config.CFieldSeparator));
    putPlace(TProfileKeyPlace::AfterLayout);
    Lines.append(QStringLiteral("SPLITAMOUNTPATTERN=Split"));
    Lines.append(QStringLiteral("SPLITCATEGORYPATTERN=SplitCategory"));
}

void ReadCSVConfigKeys(TCSVConfig& Config, const QStringList& Lines)
{
    // Starting from the defaults means any key missing from the file leaves its default value.
    ClearCSVConfig(Config);

    // The first line of each name wins; names compare without regard to
    // the case of ASCII letters (the keys are ASCII).
    QHash<QString, QString> values;
    values.reserve(Lines.size());
    for (const QString& line : Lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // The name is upper-cased and the value is everything after the first '=', so "split1=a=b"
        // stores SPLIT1 as "a=b"; lines without '=' are skipped, and values are not trimmed.
        const QString name = rtl::UpperCase(line.left(eq));
        if (!values.contains(name))
            values.insert(name, line.mid(eq + 1));
    }
    // A key missing from the file gives an empty string.
    auto value = [&](const QString& key) { return values.value(key); };

    for (const TCSVFieldInfo& f : CSVFields())
        Config.*f.Member = value(QString::fromUtf16(f.Key));

    // When the field loop leaves NameField empty, the value of a PAYEE line is used instead.
    if (Config.NameField.isEmpty())
        Config.NameField = value(QStringLiteral("PAYEE"));

    // A hand-edited count is kept within the mapping window's own range, so
    // a file cannot make us allocate millions of groups.
    int count = rtl::StrToIntDef(value(QStringLiteral("SPLITCOUNT")), 0);
    // For example, SPLITCOUNT=-5 or a value that is not a number gives 0 groups, and a count above
    // MaxSplitCount is cut to MaxSplitCount.
    count = std::clamp(count, 0, MaxSplitCount);
    Config.SetSplitCount(count);
    for (int n = 1; n <= count; ++n) {
        const QString num = QString::number(n);
        TSplitField& s = Config.SplitFields[n - 1];
        s.AmountField = value(QStringLiteral("SPLIT") + num);
        s.CategoryField = value(QStringLiteral("SPLITCATEGORY") + num);
        s.MemoField = value(QStringLiteral("SPLITMEMO") + num);
    }

    // Only the exact text "1" turns the header on; "true" or " 1" turn it off.
    Config.CHasHeader = value(QStringLiteral("HASHEADER")) == QStringLiteral("1");

    // A missing or non-numeric STARTLINE gives 1, and the result is kept within 1..MaxSourceLines,
    // so 0 becomes 1.
    Config.StartLine = std::clamp(rtl::StrToIntDef(value(QStringLiteral("STARTLINE")), 1), 1, MaxSourceLines);

    const QString sep = value(QStringLiteral("FIELDSEPARATOR"));
    // Only the first character counts ("ab" gives 'a'); an empty value keeps the locale separator.
    if (!sep.isEmpty())
        Config.CFieldSeparator = sep.at(0);
}

// ------------------------------------------------------ profile files

bool SaveCSVConfig(const TCSVConfig& Config, const QString& FileName, QString& Error)
{
    QStringList lines;
    WriteCSVConfigKeys(Config, lines);
    // The text is the BOM followed by each line ending in LF, the last line included, encoded as
    // UTF-8 and written through WriteFileAtomically.
    QString text = kBom;
    for (const QString& line : lines) {
        text += line;
        text += u'\n';
    }
    return rtl::WriteFileAtomically(FileName, text.toUtf8(), Error);
}

bool LoadCSVConfig(const QString& FileName, TCSVConfig& Config, QString& Error)
{
    QByteArray bytes;
    // When the read fails, Config is left at its defaults and Error holds the reason from
    // ReadWholeFile.
    if (!rtl::ReadWholeFile(FileName, bytes, Error)) {
        ClearCSVConfig(Config);
        return false;
    }
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(kBom))
        text.remove(0, 1);
    // Lines may end in LF, CR or CR LF.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // CR LF counts as one break: "a\r\n\nb" gives "a", "", "b". A final break adds no empty line,
    // and text after the last break becomes the last line.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    ReadCSVConfigKeys(Config, lines);
    return true;
}

namespace {
// The refusal of a profile name, "" when the name may be used.
QString ProfileNameRefusal(const QString& ProfileName, const QString& Kind)
{
    // The rules are checked in this order, and the message of the first one broken is returned,
    // with Kind placed into it.
    if (ProfileName.isEmpty())
        return QStringLiteral("A %1 needs a name.").arg(Kind);
    if (ProfileName.contains(u'/'))
        return QStringLiteral("The %1 name \"%2\" may not contain \"/\".").arg(Kind, ProfileName);
    if (ProfileName.contains(QChar(0)))
        return QStringLiteral("The %1 name may not contain a NUL character.").arg(Kind);
    if (ProfileName.startsWith(u'.'))
        return QStringLiteral("The %1 name \"%2\" may not start with \".\".").arg(Kind, ProfileName);
    return QString();
}
}  // namespace

bool CheckProfileName(const QString& ProfileName, const QString& Kind, QString& Error)
{
    const QString refusal = ProfileNameRefusal(ProfileName, Kind);
    if (refusal.isEmpty())
        return true;
    Error = refusal;
    return false;
}

bool CheckCSVProfileName(const QString& ProfileName, QString& Error)
{
    return CheckProfileName(ProfileName, QStringLiteral("mapping profile"), Error);
}

bool CSVProfileFileName(const QString& Folder, const QString& ProfileName, QString& FileName, QString& Error)
{
    // FileName is emptied first, so a refused name or folder leaves it empty.
    FileName.clear();
    if (!CheckCSVProfileName(ProfileName, Error))
        return false;
    if (Folder.isEmpty()) {
        Error = QStringLiteral("The folder of the mapping profiles is not known.");
        return false;
    }
    // For example, folder "p" and name "x" give "p" plus a path delimiter plus "x" plus
    // CSVProfileExtension.
    FileName = rtl::IncludeTrailingPathDelimiter(Folder) + ProfileName + CSVProfileExtension;
    return true;
}

bool SaveCSVProfile(const TCSVConfig& Config, const QString& Folder, const QString& ProfileName, QString& Error)
{
    QString path;
    // The && stops before writing when the name or folder is refused; Error then comes from
    // whichever step failed.
    return CSVProfileFileName(Folder, ProfileName, path, Error) && SaveCSVConfig(Config, path, Error);
}

bool LoadCSVProfile(const QString& Folder, const QString& ProfileName, TCSVConfig& Config, QString& Error)
{
    QString path;
    // A refused name also resets Config, the same as a failed read does in LoadCSVConfig.
    if (!CSVProfileFileName(Folder, ProfileName, path, Error)) {
        ClearCSVConfig(Config);
        return false;
    }
    return LoadCSVConfig(path, Config, Error);
}

// ------------------------------------------------------ split access

namespace {
const TSplitField* SplitAt(const TCSVConfig& Config, int Index)
{
    // Index is checked against both SplitCount and the vector size; out of range gives null, and
    // the three getters below then return an empty string.
    if (Index < 0 || Index >= Config.SplitCount || Index >= Config.SplitFields.size())
        return nullptr;
    return &Config.SplitFields[Index];
}
}  // namespace

QString GetSplitAmountField(const TCSVConfig& Config, int Index)
{
    const TSplitField* s = SplitAt(Config, Index);
    return s ? s->AmountField : QString();
}

QString GetSplitCategoryField(const TCSVConfig& Config, int Index)
{
    const TSplitField* s = SplitAt(Config, Index);
    return s ? s->CategoryField : QString();
}

QString GetSplitMemoField(const TCSVConfig& Config, int Index)
{
    const TSplitField* s = SplitAt(Config, Index);
    return s ? s->MemoField : QString();
}

// ------------------------------------------------------ column access

namespace {

// The field of the grid column ColumnIndex, or null. Each grid column has
// one role. 255 is "no column" itself and never names one (it would
// otherwise meet every absent role).
QString TCSVConfig::*FieldForColumn(int ColumnIndex)
{
    // Negative indexes and indexes at or above NoColumn return null without a search.
    if (ColumnIndex < 0 || ColumnIndex >= NoColumn)
        return nullptr;
    for (const TCSVFieldInfo& f : CSVFields())
        if (f.GridLookup && TransactionColumnIndexes[f.Role] == ColumnIndex)
            return f.Member;
    return nullptr;
}

}  // namespace

QString GetConfigFieldForColumn(const TCSVConfig& Config, int ColumnIndex)
{
    auto f = FieldForColumn(ColumnIndex);
    return f ? Config.*f : QString();
}

void SetConfigFieldForColumn(TCSVConfig& Config, int ColumnIndex, const QString& Value)
{
    if (auto f = FieldForColumn(ColumnIndex))
        Config.*f = Value;
}

// ------------------------------------------------------ mapped columns

void CollectMappedColumns(const TCSVConfig& Config, QStringList& Columns)
{
    // Columns is appended to, not cleared; only fields flagged Column and not empty count, and a
    // column named by two fields is added twice.
    for (const TCSVFieldInfo& f : CSVFields()) {
        const QString& name = Config.*f.Member;
        if (f.Column && !name.isEmpty())
            Columns.append(name);
    }
    // Each group adds its non-empty fields in the order amount, category, memo.
    const int count = std::min<int>(Config.SplitCount, Config.SplitFields.size());
    for (int i = 0; i < count; ++i) {
        const TSplitField& s = Config.SplitFields[i];
        if (!s.AmountField.isEmpty())
            Columns.append(s.AmountField);
        if (!s.CategoryField.isEmpty())
            Columns.append(s.CategoryField);
        if (!s.MemoField.isEmpty())
            Columns.append(s.MemoField);
    }
}
