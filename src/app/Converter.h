// The main job without a window: loading delimited files, workbooks and
// pasted text into transactions, the post-parse pass, the journal check,
// the conversion into an IIF or QBJ file and the command line. The main
// window owns one TConverter and adds its dialogs, grid and memos through
// the hooks below; the command line uses it directly.
#pragma once

#include "app/SourceLines.h"
#include "formats/CSVParser.h"
#include "formats/workbook/Workbook.h"
#include "model/ParsedTransaction.h"
#include "model/WorkSteps.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TStorage;

// Kinds of input files.
enum TFileType : uint8_t { ftUnknown, ftCSV, ftOFX, ftPDF, ftQIF, ftMT940 };
// A set of TFileType (bit 1 << kind).
using TFileTypeSet = uint8_t;
inline bool InFileTypeSet(TFileTypeSet set, TFileType t) { return (set >> t) & 1u; }
inline void IncludeFileType(TFileTypeSet& set, TFileType t) { set |= uint8_t(1u << t); }

// The arguments of a program start, split into switches and file names.
struct TCommandLine {
    QStringList Switches;  // the text after the "/", e.g. "OUTPUT=yes"
    QStringList Files;
    bool OutputMode = false;  // a switch named OUTPUT (any value)
};

// The work the converter is busy with (TConverter::BusyWork).
enum class TBusyWork : uint8_t {
    None,     // not busy
    Load,     // a load, a re-parse or a change of the loaded lines
    Check,    // the journal check of the Issues tab (CheckForIssues): no line changes
    Convert,  // a conversion (PrepareConversion, WriteConversion): no line changes
};

// What became of one file handed to LoadSelectedFile.
enum class TLoadResult {
    Read,      // read and parsed (possibly without rows)
    NotRead,   // a kind of file that is not read (no message)
    Failed,    // could not be read; the reason went to OnMessage
    Refused,   // not started: the converter was busy
};

class TConverter {
public:
    // Items of the input-encoding choice and of the input date order.
    static const QStringList& InputEncodingItems();  // "Auto", "Western (ANSI)", ...
    static const QStringList& InputDateFormatItems();  // "M/D/Y", "D/M/Y", "Y/M/D"
    // The IIF date formats offered on the IIF tab (the first is the initial one).
    static const QStringList& IIFDateFormatItems();
    // The folder and extension of mapping profiles beside the settings file.
    static const QString MappingFolder;   // "CSV Mappings"
    static const QString MappingExtension;  // ".csvmap"

    TConverter();
    // Frees the loaded transactions and every account of the process-wide
    // account list (the program has one converter).
    ~TConverter();
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    // ----------------------------------------------------- hooks
    // A message the window shows in an information box (text), with a
    // detail for logs (the file and the reason; may be empty).
    std::function<void(const QString& text, const QString& detail)> OnMessage;
    // Called for every transaction as the row reader adds it.
    std::function<void(TParsedTransaction* T)> OnTransactionLoaded;
    // Called at the start of a load and between its stages, and at most
    // about every 100 ms while rows are read and inside every long stage
    // (reading, splitting, joining and keeping the lines, the guess, the
    // post-parse pass and the journal check; see WorkSteps.h), with the
    // number of transactions so far (the window refreshes its caption and
    // processes pending events). Always called while Busy().
    std::function<void(int count)> OnProgress;
    // Called when the loaded transactions changed (the grid refreshes).
    std::function<void()> OnViewUpdate;
    // Called after the journal check with the number of problems.
    std::function<void(int count)> OnIssuesChecked;
    // The loaded transactions and accounts were freed (the grid empties
    // and forgets its sort).
    std::function<void()> OnCleared;
    // Work began and ended, and which: a load (a re-parse, a change of
    // the loaded lines), the journal check or a conversion. In between
    // the converter is Busy(): the window disables its controls and does
    // not close.
    std::function<void(TBusyWork work)> OnWorkStarted;
    std::function<void(TBusyWork work)> OnWorkFinished;
    // The source text (Source, SourceHasText) changed.
    std::function<void()> OnSourceChanged;

    // True while a load, parse, journal check or conversion runs. Pending
    // events may be processed meanwhile (OnProgress); every entry point
    // below that loads, parses, clears, changes, checks or converts the
    // transactions is then refused (false, TLoadResult::Refused, -1) and
    // does nothing, and the window must not sort or edit them either.
    bool Busy() const { return FBusy > 0; }
    // The work that makes the converter busy (None when it is not).
    TBusyWork BusyWork() const { return FBusyWork; }
    // Progress of a statement read (ParseCallback): stage, a text for the
    // progress label, the progress; setting cancel asks the reader to stop.
    std::function<void(uint8_t stage, const QString& stext, int progress, bool& cancel)> OnParseProgress;

    // ----------------------------------------------------- state
    // The lines a parse reads: filled by a load (or from Source for a
    // re-parse), let go block by block as the row reader takes them, and
    // dropped when the parse ends.
    TTextLines lines;
    // Where each of `lines` begins in its source file (joined records and
    // dropped lines move them), kept with Source for a re-parse.
    TLineNumbers lineNumbers;
    TLineNumbers SourceNumbers;
    // For each journal line a parse made (by its row): its source and the
    // line where its record begins. Emptied with the transactions.
    TRowLines RowLines;
    // The current source text, normalized as it was parsed: what the Source
    // view shows and a re-parse reads (not kept by a command line that
    // writes a file).
    TSourceLines Source;
    QStringList parsedfiles;  // labels of the parsed sources; ParsedFileIndex indexes it
    TCSVConfig conf;          // the mapping of the last parse
    TParsedTransactionList transactions;  // all loaded transactions (owned)
    TFileTypeSet LoadedFileTypes = 0;
    QString LastLabel;        // the label of the source being loaded (SourceLabels), or "clipboard"
    // The label of each source parsed since the last clear, in order;
    // RowLines names a row's source by its index here.
    QStringList LoadLabels;
    QString FileName;         // the current file (the window's file-name box)
    bool SourceHasText = false;  // the Source view holds text
    // The beginning of each statement file read (LoadFile), shown in the
    // Source view after the delimited lines; never parsed again. Emptied
    // with the Source view.
    QStringList StatementSource;
    static constexpr qsizetype StatementSourceChars = 100000;
    // Notes on the current source text (a quoted field left open where the
    // text ends), added to LoadIssues by each parse of it.
    QList<TIssue> SourceNotes;
    // What the workbook of the current source told beyond its text: cells
    // that show other than they hold, hidden rows and columns (empty for
    // other sources). Each parse of the source tells them again, on the
    // rows they belong to or, for a cell of no row, in LoadIssues.
    TWorkbookNotes SourceCells;
    // What the sources parsed since the last clear could not take as they
    // stood; the check puts them before the journal's issues. Each check
    // keeps the lines that are shown of it (LinesPerCheck) and counts the
    // rest.
    TIssueList LoadIssues;
    // The issue lines of one check that are shown before the rest are
    // counted in one line, on the command line and in the Issues tab
    // (a load's notes and the journal check's lines alike).
    static constexpr qsizetype CommandLineLinesPerCheck = 20;
    static constexpr qsizetype WindowLinesPerCheck = 1000;
    qsizetype LinesPerCheck() const { return outputmode ? CommandLineLinesPerCheck : WindowLinesPerCheck; }
    QStringList IssueLines;   // the issue lines of the last check
    int IssueCount = 0;
    bool commandlineactive = false;
    bool outputmode = false;  // a command line that writes an output file
    bool CSVChangeAmountSign = false;
    uint32_t lasttick = 0;

    // ------------------------------------------------ settings
    // The choices the window shows; read from the settings store.
    QString InputEncoding = QStringLiteral("Auto");
    QString InputDateFormat = QStringLiteral("M/D/Y");
    QString QIFInputDateFormat = QStringLiteral("M/D/Y");  // date order of QIF statements
    QString ProfileName;            // selected mapping profile; empty: guess ("[auto]")
    QStringList MappingProfiles;    // the profile list, AutoProfileName() first
    int FieldSeparatorChoice = 0;   // 0 auto, 1 comma, 2 semicolon, 3 tab
    int OutputTab = 0;              // 0 IIF, 1 QBJ
    QStringList OutputEncodings;    // TFileHelper::FillEncodings
    int OutputEncodingIndex = 0;
    bool OutDecimalComma = false;
    bool ProcessMultipleFilesSeparately = false;
    int OutputDecimals = 2;
    QString IIFDateFormat = QStringLiteral("MM/DD/YY");
    QString QBJCompanyName = QStringLiteral("Company 1");
    QString QBJCompanyID;

    // Reads the settings that change a load or a conversion ("outputtab",
    // "csvinputdateformat", "outputencoding", "outdecimalseparator",
    // "processmultiplefilesseparately", "outputdecimals", "CurrentProfile",
    // "inputencodingcsv") and sets the output context.
    void ReadSettings(TStorage& storage);
    // Rebuilds the profile list and selects ProfileName (item 0 when the
    // name is not listed).
    void UpdateMappingsList(const QString& aProfileName);
    // CurrentConvertToContext from the output tab.
    void SetToContext();

    // ------------------------------------------------ loading
    // The kind of a file name (SourceHasText counts for ftCSV).
    TFileType FileType(const QString& s) const;
    // ".940" for a ".TXT" file whose first line holds ":940:00", else ext.
    // False (with the reason in error) when the file cannot be read.
    static bool DetectFileType(const QString& filename, QString& ext, QString& error);
    // The name each file of `files`, loaded in that order, goes by in the
    // warnings: its file name; the path as given when another file of the
    // list has the same name; and a file given more than once adds its load
    // (", load 2"), so that no two loads read alike.
    static QStringList SourceLabels(const QStringList& files);
    // Loads one file (FileName := s) by its kind, as Browse does for each
    // chosen file; transactions accumulate. `label` names it in warnings
    // (SourceLabels of the files loaded together; empty: its own name).
    TLoadResult LoadSelectedFile(const QString& s, const QString& label = QString());
    // Read and parse one file; false (reported) when it could not be read.
    bool ShowCSVFile(const QString& aFileName);
    bool ShowExcelFile(const QString& aFileName);
    // The Source view was emptied.
    void ClearSourceView();
    // Parses pasted text (the previous transactions go first).
    bool LoadFileFromSource(const QString& text);
    // Reads a file in an input encoding into text. False when it cannot be
    // read; `readNothing` is set when the encoding names no known reading.
    static bool ReadTextFile(const QString& fileName, const QString& encoding, QString& text,
                             bool& readNothing, QString& error);
    // The same, split into lines (see TextLines). The step in place (see
    // model/WorkSteps.h) runs once the file is read and along the reading
    // and splitting, so that a long read leaves the window room to repaint.
    static bool ReadTextLines(const QString& fileName, const QString& encoding, TTextLines& lines,
                              bool& readNothing, QString& error);
    static bool ReadTextLines(const QString& fileName, const QString& encoding, QStringList& lines,
                              bool& readNothing, QString& error);
    // Splits text into lines at CR LF, CR or LF (no empty last line).
    static TTextLines TextLines(const QString& text);
    static QStringList SplitTextLines(const QString& text);
    // In a tab-free line, turns the first space of each run of two spaces
    // and of each " $" into a tab.
    static bool SpacesToTabs(QString& line);
    // Parses `lines` into transactions under the source index; the number
    // of rows read, -1 when the selected profile cannot be read (reported)
    // or the converter is busy.
    int ParseCSV(int aParsedFileIndex);
    // Sets conf: the guess, or the selected profile with the input date
    // order. False (reported) when the profile cannot be read.
    bool getCSVConfig();
    // False (reported, the source lines dropped) when a line has more
    // fields at `separator` than a table can have columns.
    bool LinesFitATable(QChar separator);
    int GetParsedFileIndex(const QString& label);
    // The row reader's row event: every row is read (always true).
    bool LoadCSVRow(uint32_t RowNumber, const QStringList& Header, const QStringList& Row,
                    const TCSVConfig& CSVConfig, const QString& aLabel);
    QString GetCurrentProfile() const { return ProfileName; }
    // The separator handed to SetSeparatorOverride for the choice.
    QString FieldSeparatorOverride() const;
    // Re-parses the current source (mapping changed) / reads the file again.
    bool ReloadLoadedCSVFile();
    bool ReloadFile();
    // Browse: clears the loaded data and loads each chosen file in turn
    // (transactions accumulate).
    bool LoadFiles(const QStringList& files);
    // The profile box changed: select it and re-parse a current
    // delimited source. Refused while busy (the profile stays).
    bool SelectProfile(const QString& aProfileName);
    // The input settings' "Apply": reads a delimited file again.
    bool ApplyCSVInputSettings();
    // The first "Mapping" + n that names no stored profile.
    QString NextMappingName() const;
    // After the mapping window accepted `config` for `profile`: stores the
    // profile, makes it current ("CurrentProfile") and re-parses. False
    // (with the reason reported) when the profile could not be stored.
    bool ApplyReviewedMapping(const TCSVConfig& config, const QString& profile);
    // Writes the settings kept here (as the window does when it closes).
    void WriteSettings(TStorage& storage) const;

    // ------------------------------------------------ post-parse
    void PostParse();
    void ResetParsedValues(TParsedTransaction& T);
    // The journal check of the Issues tab, as work of its own (OnWorkStarted,
    // steps along it, OnWorkFinished): the issue lines of the selected lines
    // for the current context (IssueLines, at most WindowLinesPerCheck of
    // each check and a line counting the rest), then OnIssuesChecked with
    // their number. Returns that number; -1, and nothing done, while busy.
    // A load runs the check within its own work.
    int CheckForIssues();
    bool LoadingProgress(int mode, int progress, TParsedTransaction* T);
    // Frees the loaded transactions and accounts (OnCleared).
    bool ClearListView();
    void PostParseViewUpdate();
    bool AdjustYear(int newyear);
    bool ReverseAmountSign();
    // Reverses every sign when the mapping asks for it, or once when the
    // first negative line reads like a card payment ("PAYMENT", "THANKYOU").
    void CheckCreditCardReverse();
    // Fills the security of lines that name one but have no ticker.
    void PopulateMoreTransactionDetails();

    // ------------------------------------------------ statement files
    // Reads an OFX, QIF or MT940 statement file, chosen by `ext` (the
    // extension with its "."), with the encoding rules of delimited files
    // (a QIF file's dates in QIFInputDateFormat), adds its first
    // StatementSourceChars characters to StatementSource and appends its
    // transactions (rows numbered on, the file's source index). False
    // (reported) when the file is missing, too large or cannot be read.
    bool LoadFile(const QString& aFileName, const QString& ext);
    // Progress of a statement read: passed to OnParseProgress.
    void ParseCallback(uint8_t stage, const QString& stext, int progress, bool& cancel);
    // Appends a transaction (taking ownership).
    void AddTransactionCallback(TParsedTransaction* T);
    bool CheckAccountSettings() const { return true; }

    // ------------------------------------------------ conversion
    // The selected transactions in journal order (not owned).
    TTransactionRefs PrepareTransactionList() const;
    // Convert up to the output name: sets the context and the journal
    // lines; false (with the message reported) when no line is selected
    // or the QBJ journal fails its check.
    bool PrepareConversion(TTransactionRefs& list);
    // The name the save dialog proposes for the current file.
    QString ProposedOutputName() const;
    // Writes the lines with the writer of the current context; the
    // writer's message and the per-file note are reported. True when
    // written. The list must come from PrepareConversion with nothing
    // loaded in between.
    bool WriteConversion(const QString& outputName, const TTransactionRefs& list, bool perFile);

    // ------------------------------------------------ command line
    // An argument is a switch when it starts with "/", holds no other "/"
    // and names no existing file.
    static bool IsSwitch(const QString& arg);
    static TCommandLine SplitCommandLine(const QStringList& args);
    // More than two arguments and the next-to-last one is "-o".
    static bool isCommandLineQuiet(const QStringList& args);
    // Loads the files of the arguments; in output mode converts them into
    // the last file argument. True exactly when output mode ran; ExitCode
    // then tells whether the output was written (0) or not.
    bool LoadFromCommandLine(const QStringList& args);
    int ExitCode = 0;
    // The journal check of the window for the output `context`, its issue
    // lines reported as warnings, and one warning counting the lines that
    // no mapped column filled (UnfilledLines).
    void ReportJournalIssues(const TTransactionRefs& list, TConvertToContext context);
    // The issue counting the lines of `list` that no mapped column filled
    // (no date text, no account, no amount), as the command line warns and
    // the Issues tab shows it; false when every line has one of them.
    static bool UnfilledLines(const TTransactionRefs& list, TIssue& issue);

private:
    // Marks the converter busy with `work` for its lifetime; the outermost
    // one tells OnWorkStarted / OnWorkFinished and, while OnProgress is
    // set, puts LoadStep in place as the step of the work (see
    // model/WorkSteps.h) until just before OnWorkFinished.
    class TBusyScope {
    public:
        explicit TBusyScope(TConverter& c, TBusyWork work = TBusyWork::Load);
        ~TBusyScope();
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TConverter& FConverter;
        std::optional<TWorkSteps> FSteps;
    };
    int FBusy = 0;
    TBusyWork FBusyWork = TBusyWork::None;
    // Runs `work` in a busy scope; `refused` when already busy.
    template <typename R, typename F>
    R RunBusy(R refused, F&& work)
    {
        if (Busy())
            return refused;
        TBusyScope busy(*this);
        return work();
    }

    // The work of the entry points above, run inside a busy scope.
    TLoadResult DoLoadSelectedFile(const QString& s, const QString& label = QString());
    bool DoShowCSVFile(const QString& aFileName);
    bool DoLoadFile(const QString& aFileName, const QString& ext);
    bool DoShowExcelFile(const QString& aFileName);
    int DoParseCSV(int aParsedFileIndex);
    void DoReloadLoadedCSVFile();
    void DoReloadFile();
    void DoClearListView();
    void DoReverseAmountSign();
    int DoCheckForIssues();
    void SourceChanged();
    // The step of the converter's work: OnProgress with the count so far.
    // It runs between the stages of a load (StepNow) and along the long
    // ones (WorkDone), never from itself.
    void LoadStep();
    // The issue lines of the journal `list` for `context`, as the Issues
    // tab and the command line show them: what the loads could not take
    // (LoadIssues), then the issues of the journal (its texts checked for
    // the output encoding, OutputEncodingIndex), each made a line by
    // `lineOf`, at most `perCheck` of each check (TIssueList::KeepAll:
    // every one); after the last line of a check that has more issues than
    // it shows, one line counts the rest ("... and n more lines with the
    // same issue", after `prefix`).
    // `count` is the number of issues: one for each line of an issue and
    // those each count line stands for.
    QStringList IssueListLines(const TTransactionRefs& list, TConvertToContext context, qsizetype perCheck,
                               const std::function<QString(const TIssue&)>& lineOf, const QString& prefix,
                               int& count) const;
    // Keeps the loaded `lines` as the source text (Source, SourceHasText,
    // no statement shown) and tells OnSourceChanged.
    void KeepSource(bool hasText, QList<TIssue> notes = {}, TWorkbookNotes cells = {});
    // Tells SourceCells after a parse of the source (LastLabel) added the
    // rows from `firstRow` on, read under the columns of `header`.
    void TellSourceCells(int firstRow, const QStringList& header);
    // A command-line warning line for an issue: a row's issue names the
    // source line of its record (and its source, when several were
    // parsed); values are cut at MaxValue characters and shorter where the
    // line would run past 300 characters.
    QString WarningLine(const TIssue& issue, qsizetype MaxValue) const;
    // The note on a record left open by the joining of a source's lines.
    // `numbers`: where the lines given to the joining stand in the file.
    static QList<TIssue> UnclosedRecordNotes(const TUnclosedRecord& unclosed, const TLineNumbers& numbers,
                                             const QString& label);

    void Report(const QString& text, const QString& detail = QString());
    bool NameSplitForFile(int fileIndex) const;

    std::vector<char> FNameSplit;  // per source index: the name-type split of the mapping applied
};

// The command-line conversion as the program runs it: settings files,
// identity, settings, then LoadFromCommandLine. Messages go to standard
// error. Returns the exit status; with exitWhenDone the process ends right
// there with that status once the settings files are written.
int RunCommandLine(const QStringList& args, bool exitWhenDone = false);
