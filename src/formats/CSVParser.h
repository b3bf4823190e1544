// Delimited text: how the columns of a table map onto transaction fields
// (TCSVConfig and its ".csvmap" profile files), splitting lines at a
// separator under the quoting rules, separator and header-line detection,
// and the configuration guess (column mapping by header keywords and by
// the data).
//
// The row reader (ParseCSVRows, MapRowToTransaction) lives in
// formats/CSVRowReader.h and builds on this header.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/ParsedTransaction.h"  // TConvertToContext
#include "model/LineNumbers.h"
#include "model/TextLines.h"

// ------------------------------------------------------ configuration

// One split column group: the header texts of the columns that hold a
// split's amount, category and memo.
struct TSplitField {
    QString AmountField;
    QString CategoryField;
    QString MemoField;

    bool operator==(const TSplitField&) const = default;
};

// The most split groups a configuration may hold (the mapping window's own
// range); a profile that asks for more is clamped to it.
constexpr int MaxSplitCount = 100;

// The most lines a delimited source can have (its lines are counted in
// int, with room to add to them); a profile's STARTLINE above it is
// clamped to it, which leaves no data line on any source.
constexpr int MaxSourceLines = 1 << 30;

// How the rows of a delimited table map onto transaction fields. A field
// named ...Field holds the header text of the input column that fills that
// transaction value, or is empty when no column does. A plain value: copy
// it freely. Give a fresh one its defaults with ClearCSVConfig.
struct TCSVConfig {
    QString CDateFormat;             // preferred date order for the rows ("m/d/y"); never stored
    QString DateField;
    QString MemoField;
    QString Memo2Field;
    QString CheckField;
    QString AmountField;             // signed amount
    QString AmountInField;           // credit / money in
    QString AmountOutField;          // debit / money out
    QString ReferenceField;          // unique transaction id
    QString Reference2Field;
    QString AccountField;
    QString AccountIDField;
    QString AccountTypeField;
    QString AddressField;
    QString CategoryField;
    QString TagField;
    QString ClassField;
    QString IIFTypeField;
    QString ClearedField;
    QString ReimbursedField;
    QString InvestmentActionField;
    QString SecurityNameField;
    QString SecurityIdField;
    QString PriceField;
    QString QuantityField;
    QString CommissionField;
    QString AmountTransferredField;
    QString CurrencyField;
    QString BankIDField;
    QString ColumnTypeField;         // column of debit/credit markers
    bool CHasHeader = true;          // line StartLine holds the column headers
    QChar CFieldSeparator = u',';
    int StartLine = 1;               // 1-based first line of the table (0: guess without header search)
    bool ReadyWithoutReview = false; // the guess trusts its mapping; never stored
    int SplitCount = 0;              // always equals SplitFields.size(); use SetSplitCount
    QList<TSplitField> SplitFields;
    QString BalanceField;
    QString NameField;
    QString SplitNameField;
    QString Name2Field;
    QString NameTypeField;
    QString EntryField;
    QString AdjustmentField;
    QString BillableField;
    QString DescriptionField;
    QString NotesField;
    QString OutputAccountQIFType;    // settings, not columns
    QString OutputAccountIIFType;
    QString OutputAccountOFXType;
    QString OutputAccountName;
    QString OutputAccountID;
    QString OutputBankID;
    QString OutputBranchID;
    QString OutputCurrency;
    QString ParentAccountNameField;
    QString ParentAccountIDField;
    QString ParentAccountTypeField;
    QString ParentClassField;
    QString InvItemFIeld;
    QString InvTermsFIeld;
    QString DueDateFIeld;
    QString TickerField;
    QString InvTaxField;
    QString InvTaxAccountName;       // setting
    QString ChangeAmountSign;        // "YES" (any non-empty text) reverses every amount read
    QString Multiaccount;            // "YES" or empty; shown by the mapping window

    // Sets SplitCount and resizes SplitFields with it (a negative count
    // gives 0); existing groups below the new count keep their texts.
    void SetSplitCount(int Count);

    bool operator==(const TCSVConfig&) const = default;
};

// Called once with the column headers of the table, before the first row.
using TCSVHeaderCallback = std::function<void(const QStringList& Header)>;
// Called for each data row before it is mapped; false stops the reading.
using TCSVRowCallback = std::function<bool(uint32_t RowNumber, const QStringList& Header,
                                           const QStringList& Row, const TCSVConfig& CSVConfig,
                                           const QString& ALabel)>;

// Gives a configuration its defaults: a header on line 1, the system list
// separator, the current date order, no splits, every other field empty.
void ClearCSVConfig(TCSVConfig& Config);
// A cleared configuration that keeps only CDateFormat, CHasHeader,
// CFieldSeparator and StartLine of Source.
TCSVConfig ResetCSVConfigMapping(const TCSVConfig& Source);

// The key=value lines of a profile, in file order (replaces Lines).
void WriteCSVConfigKeys(const TCSVConfig& Config, QStringList& Lines);
// Clears Config and fills it from key=value lines. Never fails: unreadable
// numbers take their defaults, unknown lines are ignored.
void ReadCSVConfigKeys(TCSVConfig& Config, const QStringList& Lines);
// Writes a profile file (UTF-8 with a byte-order mark, LF after every line)
// through a temporary file and a rename. False, with a message naming the
// file and the reason in Error, when it cannot be written.
bool SaveCSVConfig(const TCSVConfig& Config, const QString& FileName, QString& Error);
// Reads a profile file into Config. False, with a message in Error, when
// the file cannot be read (Config is then cleared).
bool LoadCSVConfig(const QString& FileName, TCSVConfig& Config, QString& Error);

// The extension of mapping profile files.
inline const QString CSVProfileExtension = QStringLiteral(".csvmap");
// True when Name may name a profile file, else false with the message that
// refuses it in Error (`Kind` names the sort of profile in it, as
// "mapping profile"): an empty
// name, one holding "/" or a NUL, or one starting with ".", so that a
// profile never lies outside its folder.
bool CheckProfileName(const QString& ProfileName, const QString& Kind, QString& Error);
// CheckProfileName for a mapping profile.
bool CheckCSVProfileName(const QString& ProfileName, QString& Error);
// The file of a profile inside Folder (the "CSV Mappings" folder, which the
// caller knows): Folder + "/" + name + ".csvmap". False (FileName empty),
// with the refusal in Error, when the name is refused.
bool CSVProfileFileName(const QString& Folder, const QString& ProfileName, QString& FileName, QString& Error);
// SaveCSVConfig / LoadCSVConfig of a named profile in Folder; a refused
// name gives its message and touches no file.
bool SaveCSVProfile(const TCSVConfig& Config, const QString& Folder, const QString& ProfileName, QString& Error);
bool LoadCSVProfile(const QString& Folder, const QString& ProfileName, TCSVConfig& Config, QString& Error);

// The named field of split group Index (from 0); "" outside 0..SplitCount-1.
QString GetSplitAmountField(const TCSVConfig& Config, int Index);
QString GetSplitCategoryField(const TCSVConfig& Config, int Index);
QString GetSplitMemoField(const TCSVConfig& Config, int Index);

// The configuration field behind a grid column of the current grid
// (TransactionColumnIndexes); "" / no change for an index no column has.
QString GetConfigFieldForColumn(const TCSVConfig& Config, int ColumnIndex);
void SetConfigFieldForColumn(TCSVConfig& Config, int ColumnIndex, const QString& Value);

// Appends every non-empty column name the configuration uses (the list is
// not cleared; a name comes once per field that names it).
void CollectMappedColumns(const TCSVConfig& Config, QStringList& Columns);

// The label that stands for "guess the mapping" at the top of profile
// lists; "[auto]" at start, replaced by the translation.
QString AutoProfileName();
void SetAutoProfileName(const QString& Name);

// ------------------------------------------------------ delimited lines

// Splits one line at Separator into Fields (cleared first), under the
// quoting rules of delimited text. May switch off the date reader's
// dot-as-date-separator setting when a field is a date written with "/"
// or "-".
void SplitDelimitedLine(const QString& Line, QStringList& Fields, QChar Separator);

// The fields of one line split by the rules of SplitDelimitedLine (which
// uses it), kept as ranges of the line instead of texts: a reader of many
// rows makes a text only for the fields it reads, and one object split
// line after line reuses its memory. Only a field whose quotes had to be
// taken out is copied. The ranges point into the line: it must stay alive
// and unchanged until the next Split.
class TCSVLineFields {
public:
    // Splits Line at Separator (the same fields, and the same effect on the
    // date reader's dot setting, as SplitDelimitedLine).
    void Split(QStringView Line, QChar Separator);
    qsizetype Count() const { return qsizetype(FRanges.size()); }
    // The field at Index (0-based); empty past the last field.
    QStringView Field(qsizetype Index) const
    {
        if (Index < 0 || Index >= Count())
            return {};
        const TRange& r = FRanges[size_t(Index)];
        return QStringView((r.InCopies ? FCopies.constData() : FSource) + r.Start, r.Length);
    }
    // The fields as texts, as SplitDelimitedLine gives them (Fields is
    // cleared first).
    void ToList(QStringList& Fields) const;
    // The number of fields Split gives for Line, without keeping them.
    // NoteDates false leaves the date reader's dot setting alone.
    qsizetype CountFields(QStringView Line, QChar Separator, bool NoteDates);

private:
    struct TRange {
        qsizetype Start = 0;
        qsizetype Length = 0;
        bool InCopies = false;  // in FCopies, else in FSource
    };
    void AddRange(const TRange& Range)
    {
        if (FKeepRanges)
            FRanges.push_back(Range);
        else
            ++FCounted;
    }
    bool FKeepRanges = true;  // false while CountFields only counts
    bool FNoteDates = true;   // fields are shown to the date reader
    qsizetype FCounted = 0;
    const QChar* FSource = nullptr;  // the line, or FUnwrapped
    QString FUnwrapped;  // a line wrapped in quotes as a whole, unwrapped
    QString FCopies;     // the fields that needed quotes taken out, one after another
    std::vector<TRange> FRanges;
};

// The most fields a line may have: the widest sheet of the common
// spreadsheet programs. A wider line is not a table to map column by
// column.
constexpr qsizetype kMaxFieldsPerLine = 16384;
// False, with Message naming the first line (1-based) that has more than
// kMaxFieldsPerLine fields at Separator, its field count and what to do.
bool CheckLineWidths(const TTextLines& Lines, QChar Separator, QString& Message);

// The process-wide separator candidates (",", tab, ";", "|" at first use).
QStringList& DefaultSeparators();
// The candidates with Preferred moved (or added) to the front.
const QStringList& SeparatorCandidates(QChar Preferred);
// The candidate that gives the most fields over the first 20 lines;
// ties keep the earlier candidate, so Preferred wins them.
QChar DetectFieldSeparator(const TTextLines& Lines, QChar Preferred);

// The user's separator choice ("" = automatic, ",", ";" or a tab).
void SetSeparatorOverride(const QString& Separator);
QString SeparatorOverride();
// The first character of the override, else the system list separator.
QChar PreferredSeparator();

// A line of 4 or more characters that begins with a quote and ends with
// three quotes, unwrapped (each pair of quotes inside becomes one).
QString UnquoteRecord(const QString& Line);
// True when the line ends inside a quoted field.
bool HasOpenQuote(const QString& Line, QChar Separator);
// A record whose quoted field is still open where the text ends: every
// line after the one it began on was joined into it.
struct TUnclosedRecord {
    qsizetype Line = -1;       // the line it began on (0-based, in the lines as given); -1: none
    qsizetype LinesTaken = 0;  // the lines joined into it after that one
    bool Found() const { return Line >= 0; }
};
// Cleans every line (control characters, whole-line quoting) and joins
// physical lines whose quoted field runs on into the next, in place. When
// the text ends inside a quoted field, Unclosed (may be null) tells which
// record that is.
// Numbers (may be null) gives on entry where the lines given stand in
// their source, and on return where the records made of them begin.
void JoinMultilineRecords(TTextLines& Lines, QChar Separator, TUnclosedRecord* Unclosed = nullptr,
                          TLineNumbers* Numbers = nullptr);
void JoinMultilineRecords(QStringList& Lines, QChar Separator, TUnclosedRecord* Unclosed = nullptr);
// Deletes the lines at the top that are empty after trimming, in place;
// Numbers (may be null) follows.
void RemoveLeadingEmptyLines(TTextLines& Lines, TLineNumbers* Numbers = nullptr);
void RemoveLeadingEmptyLines(QStringList& Lines);

// --------------------------------------------------- configuration guess

// A configuration made from the lines alone: separator, header line,
// header test and the column mapping by header keywords and by data. The
// step in place (see model/WorkSteps.h) runs between these stages and
// along them, so that a window can show its progress and repaint.
TCSVConfig GuessCSVConfig(const TTextLines& Lines, TConvertToContext Context, const QString& DateFormat);

// While set, the guess does not look for a header line.
void SetNoHeaderLine(bool Value);
bool NoHeaderLine();

// Config.CFieldSeparator := the detected separator (PreferredSeparator first).
void DetectSeparatorForConfig(const TTextLines& Lines, TCSVConfig& Config);
// 0-based index of the header line; 0 when none scores or the no-header
// switch is set.
int DetectHeaderLine(const TTextLines& Lines, QChar Separator);
// Whether line StartLine (1-based) is a header: false when missing, blank,
// or holding both a date cell and an amount cell.
bool HeaderLineIsHeader(const TTextLines& Lines, QChar Separator, int StartLine);
// One letter per field: "D" date, "F" amount with a fraction, "N" whole
// number, "S" other text, EmptyLetter for an empty field.
QString ClassifyFields(const QStringList& Fields, const QString& EmptyLetter);
// The column names of the table (header cells, "Field<n>" for missing ones,
// made unique). False, with Headers empty, when the table has no start line.
bool BuildColumnHeaders(const TTextLines& Lines, QStringList& Headers, const TCSVConfig& Config);

// Column indexes of one split group found by header keywords (-1: absent).
struct TSplitColumn {
    int AmountColumn = -1;
    int CategoryColumn = -1;
    int MemoColumn = -1;
};

// Assigns columns to fields by their header texts (three passes, strictest
// first; each column serves at most one field). Context is not used.
void MapColumnsByHeader(const TTextLines& Lines, TConvertToContext Context, TCSVConfig& Config);
// Gives still unused columns to the date, amount, cleared, currency and
// marker fields by looking at the data rows. True when every column ended
// up with a field.
bool MapColumnsByData(const TTextLines& Lines, TConvertToContext Context, TCSVConfig& Config);

// Puts every process-wide setting of this unit back to its start value
// (candidates, separator override, no-header switch, auto-profile label).
void ResetCSVParserStateForTests();
