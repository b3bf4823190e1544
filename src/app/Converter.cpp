#include "app/Converter.h"

#include "app/ParsedTransactionView.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "formats/CSVRowReader.h"
#include "formats/FileExtensions.h"
#include "formats/IIFParser.h"
#include "formats/ParserHelper.h"
#include "formats/QBJParser.h"
#include "formats/workbook/Workbook.h"
#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/TextHelper.h"
#include "model/TimingTrace.h"
#include "model/WorkSteps.h"
#include "model/rtl.h"
#include "model/rtl_memory.h"
#include "model/utils_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

const QString kClipboard = QStringLiteral("clipboard");

// The combo-box rule of the window: the item whose text equals value, else
// item 0 (when there are items).
int ComboIndex(const QStringList& items, const QString& value)
{
    const qsizetype i = items.indexOf(value);
    return i >= 0 ? int(i) : 0;
}

}  // namespace

const QString TConverter::MappingFolder = QStringLiteral("CSV Mappings");
const QString TConverter::MappingExtension = QStringLiteral(".csvmap");

const QStringList& TConverter::InputEncodingItems()
{
    static const QStringList items{QStringLiteral("Auto"),    QStringLiteral("Western (ANSI)"),
                                   QStringLiteral("UTF8"),    QStringLiteral("Unicode"),
                                   QStringLiteral("Polish"),  QStringLiteral("Hebrew"),
                                   QStringLiteral("Japanese")};
    return items;
}

const QStringList& TConverter::InputDateFormatItems()
{
    static const QStringList items{QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"),
                                   QStringLiteral("Y/M/D")};
    return items;
}

const QStringList& TConverter::IIFDateFormatItems()
{
    static const QStringList items{QStringLiteral("MM/DD/YY"), QStringLiteral("MM/DD/YYYY"),
                                   QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY-MM-DD"),
                                   QStringLiteral("MM/DD'YYYY")};
    return items;
}

TConverter::TConverter()
{
    TFileHelper::FillEncodings(OutputEncodings);
    ClearCSVConfig(conf);
    MappingProfiles = QStringList{AutoProfileName()};
    LoadIssues.SetCap(LinesPerCheck());
}

TConverter::~TConverter()
{
    transactions.Clear();
    TParsedAccount::FreeAllAccounts();
}

void TConverter::Report(const QString& text, const QString& detail)
{
    if (OnMessage)
        OnMessage(text, detail);
}

// ------------------------------------------------------------------ settings

void TConverter::ReadSettings(TStorage& storage)
{
    // Output tab: a stored index that is not a tab leaves the IIF tab.
    const int n = storage.ReadInteger(QStringLiteral("outputtab"), -1);
    OutputTab = (n == 0 || n == 1) ? n : 0;
    SetToContext();

    InputDateFormat = InputDateFormatItems().at(
        ComboIndex(InputDateFormatItems(), storage.ReadString(QStringLiteral("csvinputdateformat"), {})));
    TFileHelper::FillEncodings(OutputEncodings);
    OutputEncodingIndex =
        ComboIndex(OutputEncodings, storage.ReadString(QStringLiteral("outputencoding"), {}));
    OutDecimalComma = storage.ReadBoolean(QStringLiteral("outdecimalseparator"), OutDecimalComma);
    ProcessMultipleFilesSeparately = storage.ReadBoolean(
        QStringLiteral("processmultiplefilesseparately"), ProcessMultipleFilesSeparately);
    OutputDecimals = storage.ReadInteger(QStringLiteral("outputdecimals"), OutputDecimals);
    UpdateMappingsList(storage.ReadString(QStringLiteral("CurrentProfile"), {}));
    InputEncoding = InputEncodingItems().at(
        ComboIndex(InputEncodingItems(), storage.ReadString(QStringLiteral("inputencodingcsv"), {})));
}

void TConverter::UpdateMappingsList(const QString& aProfileName)
{
    AppStorage().UpdateProfileList(MappingFolder, MappingExtension, MappingProfiles,
                                   AutoProfileName(), QString());
    const qsizetype i = MappingProfiles.indexOf(aProfileName);
    ProfileName = i > 0 ? aProfileName : QString();
}

void TConverter::SetToContext()
{
    if (OutputTab == 0)
        CurrentConvertToContext = toQBJIIF;
    else if (OutputTab == 1)
        CurrentConvertToContext = toQBJ;
}

// ------------------------------------------------------------------ loading

TFileType TConverter::FileType(const QString& s) const
{
    using namespace FileExtensions;
    const QString ext = rtl::UpperCase(rtl::ExtractFileExt(s));
    if (ext == kPDFKind)
        return ftPDF;
    if (ListedIn(kQIFKind, ext))
        return ftQIF;
    if (ListedIn(kOFXKind, ext))
        return ftOFX;
    TFileType result = ftUnknown;
    if (ListedIn(kCSVKind, ext) || SourceHasText)
        result = ftCSV;
    if (ListedIn(kMT940Kind, ext))
        result = ftMT940;
    return result;
}

bool TConverter::DetectFileType(const QString& filename, QString& ext, QString& error)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    // Only the first line matters; a file without line breaks is not read whole.
    const QByteArray head = f.read(64 * 1024);
    qsizetype end = 0;
    while (end < head.size() && head[end] != '\r' && head[end] != '\n')
        ++end;
    if (head.left(end).contains(":940:00"))
        ext = QStringLiteral(".940");
    return true;
}

QString TConverter::FieldSeparatorOverride() const
{
    switch (FieldSeparatorChoice) {
    case 1: return QStringLiteral(",");
    case 2: return QStringLiteral(";");
    case 3: return QStringLiteral("\t");
    default: return QString();
    }
}

// ------------------------------------------------------------------ busy state

TConverter::TBusyScope::TBusyScope(TConverter& c, TBusyWork work) : FConverter(c)
{
    if (FConverter.FBusy++ > 0)
        return;
    FConverter.FBusyWork = work;
    if (FConverter.OnWorkStarted)
        FConverter.OnWorkStarted(work);
    // Without a window to give a turn (the command line) no step is in place.
    if (FConverter.OnProgress)
        FSteps.emplace([&c] { c.LoadStep(); });
}

TConverter::TBusyScope::~TBusyScope()
{
    FSteps.reset();
    if (--FConverter.FBusy > 0)
        return;
    const TBusyWork work = std::exchange(FConverter.FBusyWork, TBusyWork::None);
    if (FConverter.OnWorkFinished) {
        try {
            FConverter.OnWorkFinished(work);
        } catch (...) {
            // Unwinding from the load's own error; that one goes on.
        }
    }
}

void TConverter::SourceChanged()
{
    if (OnSourceChanged)
        OnSourceChanged();
}

void TConverter::KeepSource(bool hasText, QList<TIssue> notes, TWorkbookNotes cells)
{
    // A command line that writes a file never shows its source or parses
    // it again.
    Source = outputmode ? TSourceLines() : TSourceLines(lines);
    SourceNumbers = outputmode ? TLineNumbers() : lineNumbers;
    SourceNotes = std::move(notes);
    SourceCells = std::move(cells);
    StatementSource.clear();
    SourceHasText = hasText;
    SourceChanged();
}

QList<TIssue> TConverter::UnclosedRecordNotes(const TUnclosedRecord& unclosed, const TLineNumbers& numbers,
                                              const QString& label)
{
    if (!unclosed.Found())
        return {};
    const QString line = QString::number(numbers.Of(unclosed.Line));
    if (unclosed.LinesTaken == 0)
        return {TIssue{0, TIssueCheck::QuoteNotClosedAtEnd, {label, line}}};
    return {TIssue{0, TIssueCheck::QuoteNotClosed, {label, line, QString::number(unclosed.LinesTaken)}}};
}

void TConverter::ClearSourceView()
{
    if (Busy())
        return;
    SourceHasText = false;
    StatementSource.clear();
    SourceChanged();
}

// ------------------------------------------------------------------ loading entry points

TLoadResult TConverter::LoadSelectedFile(const QString& s, const QString& label)
{
    return RunBusy(TLoadResult::Refused, [&] { return DoLoadSelectedFile(s, label); });
}

bool TConverter::ShowCSVFile(const QString& aFileName)
{
    return RunBusy(false, [&] {
        LastLabel = SourceLabels({aFileName}).value(0);
        return DoShowCSVFile(aFileName);
    });
}

bool TConverter::ShowExcelFile(const QString& aFileName)
{
    return RunBusy(false, [&] {
        LastLabel = SourceLabels({aFileName}).value(0);
        return DoShowExcelFile(aFileName);
    });
}

int TConverter::ParseCSV(int aParsedFileIndex)
{
    return RunBusy(-1, [&] { return DoParseCSV(aParsedFileIndex); });
}

bool TConverter::ReloadLoadedCSVFile()
{
    return RunBusy(false, [&] {
        DoReloadLoadedCSVFile();
        return true;
    });
}

bool TConverter::ReloadFile()
{
    return RunBusy(false, [&] {
        DoReloadFile();
        return true;
    });
}

bool TConverter::ClearListView()
{
    return RunBusy(false, [&] {
        DoClearListView();
        return true;
    });
}

bool TConverter::ReverseAmountSign()
{
    return RunBusy(false, [&] {
        DoReverseAmountSign();
        return true;
    });
}

// ------------------------------------------------------------------ loading work

QStringList TConverter::SourceLabels(const QStringList& files)
{
    QHash<QString, QString> pathOfName;  // the first path given for each file name
    QSet<QString> clashes;               // names given with more than one path
    QHash<QString, int> loads;           // how often each path is given
    for (const QString& f : files) {
        const QString name = rtl::ExtractFileName(f);
        const auto it = pathOfName.constFind(name);
        if (it == pathOfName.constEnd())
            pathOfName.insert(name, f);
        else if (*it != f)
            clashes.insert(name);
        ++loads[f];
    }
    QStringList labels;
    labels.reserve(files.size());
    QHash<QString, int> loaded;
    for (const QString& f : files) {
        const QString name = rtl::ExtractFileName(f);
        QString label = clashes.contains(name) ? f : name;
        if (loads.value(f) > 1)
            label += QStringLiteral(", load ") + QString::number(++loaded[f]);
        labels.append(label);
    }
    return labels;
}

TLoadResult TConverter::DoLoadSelectedFile(const QString& s, const QString& label)
{
    StepNow();
    FileName = s;
    const QFileInfo info(s);
    if (info.exists() && !info.isFile()) {
        // A folder, FIFO or device: never opened (a FIFO would block).
        Report(QStringLiteral("Not a regular file: ") + s);
        PostParseViewUpdate();
        return TLoadResult::Failed;
    }
    QString ext = rtl::UpperCase(rtl::ExtractFileExt(s));
    IncludeFileType(LoadedFileTypes, FileType(s));
    if (ext == FileExtensions::kSniffedText) {
        QString error;
        if (!DetectFileType(s, ext, error)) {
            Report(QStringLiteral("Could not load file ") + s, error);
            PostParseViewUpdate();
            return TLoadResult::Failed;
        }
    }
    LastLabel = label.isEmpty() ? SourceLabels({FileName}).value(0) : label;
    TLoadResult result = TLoadResult::NotRead;
    if (ext.contains(FileExtensions::kWorkbook))
        result = DoShowExcelFile(FileName) ? TLoadResult::Read : TLoadResult::Failed;
    else if (FileExtensions::OneOf(FileExtensions::kDelimitedText, ext))
        result = DoShowCSVFile(FileName) ? TLoadResult::Read : TLoadResult::Failed;
    PostParseViewUpdate();
    return result;
}

bool TConverter::DoShowCSVFile(const QString& aFileName)
{
    SourceHasText = false;
    TLineNumbers fileNumbers;  // where the lines read stand in the file
    TWorkbookNotes cells;      // kept when the current source is read again
    {
        TTextLines read;
        bool readNothing = false;
        QString error;
        if (!ReadTextLines(aFileName, InputEncoding, read, readNothing, error)) {
            Report(QStringLiteral("Could not load file ") + aFileName, error);
            return false;
        }
        // Text that no encoding reads leaves the current source to be read again.
        lines = readNothing ? Source.TextLines() : std::move(read);
        fileNumbers = readNothing ? SourceNumbers : TLineNumbers();
        if (readNothing)
            cells = std::move(SourceCells);
    }
    TraceTime(QStringLiteral("normalize"));
    const QChar sep = DetectFieldSeparator(lines, rtl::Settings().ListSeparator);
    StepNow();
    TUnclosedRecord unclosed;
    lineNumbers = fileNumbers;
    JoinMultilineRecords(lines, sep, &unclosed, &lineNumbers);
    StepNow();
    RemoveLeadingEmptyLines(lines, &lineNumbers);
    TraceTime(QStringLiteral("normalize done"));

    const QString ext = rtl::UpperCase(rtl::ExtractFileExt(aFileName));
    if (ext == QStringLiteral(".TXT") || ext == QStringLiteral(".ETX")) {
        TTextLines tabbed;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringView view = lines.view(i);
            if (view.contains(u'\t')) {
                tabbed.append(view);
            } else {
                QString line = rtl::CopyText(view);
                SpacesToTabs(line);
                tabbed.append(line);
            }
            WorkDone(view.size() + 1);
        }
        lines = std::move(tabbed);
    }
    StepNow();
    TraceTime(QStringLiteral("meSource assign"));
    KeepSource(!lines.isEmpty(), UnclosedRecordNotes(unclosed, fileNumbers, LastLabel), std::move(cells));
    TraceTime(QStringLiteral("meSource assign done"));
    SetNoHeaderLine(false);
    SetSeparatorOverride(FieldSeparatorOverride());
    return DoParseCSV(GetParsedFileIndex(aFileName)) >= 0;
}

bool TConverter::DoShowExcelFile(const QString& aFileName)
{
    QString text, error;
    const QChar sep = rtl::Settings().ListSeparator;
    TWorkbookNotes cells;
    if (!WorkbookExportText(aFileName, sep, text, error, &cells)) {
        Report(SCannotOpenFile, aFileName + QStringLiteral(": ") + error);
        return false;
    }
    StepNow();
    lines = TextLines(text);
    text.clear();
    // The exported lines are the sheet's rows, in order from its first; a
    // cell's line break moves the rows after it down a line.
    const TLineNumbers sheetNumbers = cells.Lines;
    lineNumbers = sheetNumbers;
    TUnclosedRecord unclosed;
    JoinMultilineRecords(lines, sep, &unclosed, &lineNumbers);
    RemoveLeadingEmptyLines(lines, &lineNumbers);
    KeepSource(!lines.isEmpty(), UnclosedRecordNotes(unclosed, sheetNumbers, LastLabel), std::move(cells));
    return DoParseCSV(GetParsedFileIndex(aFileName)) >= 0;
}

bool TConverter::LoadFileFromSource(const QString& text)
{
    if (Busy())
        return false;
    TBusyScope busy(*this);
    DoClearListView();
    IncludeFileType(LoadedFileTypes, ftCSV);
    lines = TextLines(text);
    lineNumbers = TLineNumbers();
    // Empty lines at the top would leave the guessed start line pointing
    // above the header once the row reader removes them.
    RemoveLeadingEmptyLines(lines, &lineNumbers);
    KeepSource(!text.isEmpty());
    LastLabel = kClipboard;
    DoParseCSV(GetParsedFileIndex(kClipboard));
    PostParseViewUpdate();
    return true;
}

bool TConverter::LoadCSVRow(uint32_t, const QStringList&, const QStringList&, const TCSVConfig&, const QString&)
{
    return true;
}

int TConverter::GetParsedFileIndex(const QString& label)
{
    // Exact comparison: on this platform two names that differ only in
    // case are two files.
    const qsizetype i = parsedfiles.indexOf(label);
    if (i >= 0)
        return int(i);
    parsedfiles.append(label);
    return int(parsedfiles.size()) - 1;
}

bool TConverter::getCSVConfig()
{
    if (ProfileName.isEmpty()) {
        if (!LinesFitATable(DetectFieldSeparator(lines, PreferredSeparator())))
            return false;
        StepNow();
        conf = GuessCSVConfig(lines, CurrentConvertToContext, InputDateFormat);
        return true;
    }
    const QString file = AppStorage().ProfileFileName(MappingFolder, ProfileName, MappingExtension);
    QString error;
    if (!LoadCSVConfig(file, conf, error)) {
        // Reading rows without their mapping would give wrong lines.
        Report(QStringLiteral("Could not load the mapping profile ") + ProfileName, error);
        return false;
    }
    if (!LinesFitATable(conf.CFieldSeparator))
        return false;
    conf.CDateFormat = InputDateFormat;
    CSVChangeAmountSign = !conf.ChangeAmountSign.isEmpty();
    return true;
}

bool TConverter::LinesFitATable(QChar separator)
{
    QString message;
    if (CheckLineWidths(lines, separator, message))
        return true;
    // Nothing of the source is kept: the window would show the wide line,
    // and a reload would refuse it again.
    lines.clear();
    Source = TSourceLines();
    SourceHasText = false;
    SourceChanged();
    Report(LastLabel + QStringLiteral(": ") + message);
    return false;
}

int TConverter::DoParseCSV(int aParsedFileIndex)
{
    // The row reader lets the lines go as it reads them (Source keeps the text);
    // what is left goes when the parse ends, however it ends.
    struct TDropLines {
        TTextLines& l;
        ~TDropLines() { l.clear(); }
    } dropLines{lines};
    if (!getCSVConfig()) {
        if (OnViewUpdate)
            OnViewUpdate();
        return -1;
    }
    LoadIssues += SourceNotes;
    if (aParsedFileIndex >= 0) {
        if (FNameSplit.size() <= size_t(aParsedFileIndex))
            FNameSplit.resize(size_t(aParsedFileIndex) + 1, 0);
        FNameSplit[size_t(aParsedFileIndex)] = conf.NameTypeField.isEmpty() && !conf.NameField.isEmpty();
    }
    // Each parse is a source of its own in the warnings (a file loaded
    // twice too), whatever index the output gives its lines.
    const TRowReport report{&LoadIssues, &lineNumbers, &RowLines, int(LoadLabels.size())};
    LoadLabels.append(LastLabel);
    int n = 0;
    try {
        // The header names the columns of the workbook's cell notes.
        const bool cellNotes = SourceCells.TellsAnything();
        QStringList header;
        const int firstRow = transactions.Count() + 1;
        // No row event: LoadCSVRow answers True for every row, and making
        // each row into a list of texts just to ask it cost a twelfth of a
        // large load.
        n = ParseCSVRows(
            lines, conf, &transactions,
            cellNotes ? TCSVHeaderCallback([&header](const QStringList& h) { header = h; }) : TCSVHeaderCallback(),
            TCSVRowCallback(),
            [this](int mode, int progress, TParsedTransaction* T) { return LoadingProgress(mode, progress, T); },
            LastLabel, aParsedFileIndex, true, &report);
        if (cellNotes)
            TellSourceCells(firstRow, header);
        // What is left of the lines goes before the post-parse pass, where a
        // large load has its peak.
        lines.clear();
        if (n > 0) {
            PostParse();
            StepNow();
        }
        // The command line that writes a file runs its own check on the
        // list it writes. A source that gave no line but lines left out
        // shows them too.
        if (!outputmode && (n > 0 || !LoadIssues.isEmpty()))
            DoCheckForIssues();
    } catch (...) {
        if (OnViewUpdate)
            OnViewUpdate();
        throw;
    }
    if (OnViewUpdate)
        OnViewUpdate();
    return n;
}

void TConverter::DoReloadLoadedCSVFile()
{
    StepNow();
    DoClearListView();
    // The lines parsed again are delimited text (a workbook's too): its
    // input panel stays.
    IncludeFileType(LoadedFileTypes, ftCSV);
    lines = Source.TextLines();
    lineNumbers = SourceNumbers;
    // The source is parsed alone now: a file goes by its own name.
    if (LastLabel != kClipboard)
        LastLabel = SourceLabels({FileName}).value(0);
    DoParseCSV(GetParsedFileIndex(LastLabel == kClipboard ? kClipboard : FileName));
    PostParseViewUpdate();
}

void TConverter::DoReloadFile()
{
    DoClearListView();
    DoLoadSelectedFile(FileName);
}

bool TConverter::LoadFiles(const QStringList& files)
{
    if (Busy())
        return false;
    TBusyScope busy(*this);
    StepNow();  // the window shows that it is busy before anything is freed or read
    struct Refresh {
        TConverter* c;
        ~Refresh()
        {
            if (c->OnViewUpdate)
                c->OnViewUpdate();
        }
    } refresh{this};
    SourceHasText = false;
    StatementSource.clear();
    SourceChanged();
    DoClearListView();
    const QStringList labels = SourceLabels(files);
    for (qsizetype i = 0; i < files.size(); ++i)
        DoLoadSelectedFile(files[i], labels[i]);
    return true;
}

bool TConverter::SelectProfile(const QString& aProfileName)
{
    if (Busy())
        return false;
    TBusyScope busy(*this);
    const qsizetype i = MappingProfiles.indexOf(aProfileName);
    ProfileName = i > 0 ? aProfileName : QString();
    if (FileType(FileName) == ftCSV)
        DoReloadLoadedCSVFile();
    return true;
}

bool TConverter::ApplyCSVInputSettings()
{
    if (Busy())
        return false;
    TBusyScope busy(*this);
    if (FileType(FileName) == ftCSV)
        DoReloadFile();
    return true;
}

QString TConverter::NextMappingName() const
{
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Mapping") + QString::number(n);
        if (!AppStorage().ProfileExists(MappingFolder, name, MappingExtension))
            return name;
    }
}

bool TConverter::ApplyReviewedMapping(const TCSVConfig& config, const QString& profile)
{
    if (Busy())
        return false;
    TBusyScope busy(*this);
    conf = config;
    if (profile.isEmpty())
        return true;
    QString error;
    if (!CheckCSVProfileName(profile, error)
        || !SaveCSVConfig(conf, AppStorage().ProfileFileName(MappingFolder, profile, MappingExtension), error)) {
        Report(error);
        return false;
    }
    AppStorage().WriteString(QStringLiteral("CurrentProfile"), profile);
    UpdateMappingsList(profile);
    DoReloadLoadedCSVFile();
    return true;
}

void TConverter::WriteSettings(TStorage& storage) const
{
    storage.WriteString(QStringLiteral("inputencodingcsv"), InputEncoding);
    storage.WriteString(QStringLiteral("csvinputdateformat"), InputDateFormat);
    if (ProfileName.isEmpty())
        storage.DeleteValue(QStringLiteral("CurrentProfile"));
    else
        storage.WriteString(QStringLiteral("CurrentProfile"), ProfileName);
    storage.WriteBoolean(QStringLiteral("outdecimalseparator"), OutDecimalComma);
    storage.WriteInteger(QStringLiteral("outputdecimals"), OutputDecimals);
    storage.WriteBoolean(QStringLiteral("processmultiplefilesseparately"), ProcessMultipleFilesSeparately);
    storage.WriteInteger(QStringLiteral("outputtab"), OutputTab);
}

// ------------------------------------------------------------------ conversion

TTransactionRefs TConverter::PrepareTransactionList() const
{
    TTransactionRefs list;
    list.reserve(size_t(transactions.Count()));
    for (TParsedTransaction* T : transactions)
        if (T->Selected())
            list.push_back(T);
    // Most journals arrive in journal order already: the sort looks first,
    // without keys of its own (reading each entry's number once per run of
    // lines), and leaves such a list as it is.
    SortJournalLines(list);
    return list;
}

bool TConverter::PrepareConversion(TTransactionRefs& list)
{
    if (Busy())
        return false;
    TBusyScope busy(*this, TBusyWork::Convert);
    SetToContext();
    list = PrepareTransactionList();
    if (list.empty()) {
        // A file of headers only would pass for a converted journal.
        Report(QStringLiteral("There are no journal lines to convert (none is loaded or checked); nothing was "
                              "written."));
        return false;
    }
    if (OutputTab == 1 && !JournalIsValid(CurrentConvertToContext, list, IssueLevel::CriticalOnly)) {
        Report(QStringLiteral("The file is not ready for conversion.") + QStringLiteral("\r\n") +
               QStringLiteral("Please check the issues tab, adjust the file and load it again."));
        return false;
    }
    return true;
}

QString TConverter::ProposedOutputName() const
{
    const QString ext = ContextFileExtension(CurrentConvertToContext);
    const QString srcExt = rtl::ExtractFileExt(FileName);
    const QString suffix =
        rtl::AnsiUpperCase(srcExt) == rtl::AnsiUpperCase(ext) ? QStringLiteral("-new") : QString();
    return rtl::ChangeFileExt(rtl::ExtractFileName(FileName), QString()) + suffix + ext;
}

bool TConverter::WriteConversion(const QString& outputName, const TTransactionRefs& list, bool perFile)
{
    if (Busy())
        return false;
    TBusyScope busy(*this, TBusyWork::Convert);
    QString message;
    bool ok = false;
    const uint8_t enc = uint8_t(OutputEncodingIndex);
    if (CurrentConvertToContext == toQBJ)
        ok = CreateQBJFile(outputName, list, rtl::Trim(QBJCompanyName), rtl::Trim(QBJCompanyID), enc,
                           perFile, parsedfiles, message);
    else
        ok = TIIFParser::CreateQBJIIFFile(outputName, enc, IIFDateFormat, list, perFile, parsedfiles,
                                          message);
    if (!message.isEmpty())
        Report(message);
    if (ok && perFile)
        Report(QStringLiteral("Converted files are created in the same directory as original files."));
    return ok;
}
