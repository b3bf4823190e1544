#include "app/Converter.h"

#include "model/TimingTrace.h"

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
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace {

const QString kClipboard = QStringLiteral("clipboard");

// The combo-box rule of the window: the item whose text equals value, else
// item 0 (when there are items).
int ComboIndex(const QStringList& items, const QString& value)
{
    const qsizetype i = items.indexOf(value);
    return i >= 0 ? int(i) : 0;
}

// rtl::Trim on a view: drops the codes <= 32 at both ends.
QStringView TrimView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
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

bool TConverter::SpacesToTabs(QString& line)
{
    bool changed = false;
    auto pass = [&](QChar second) {
        qsizetype i = 0;
        while (i + 1 < line.size()) {
            if (line[i] == u' ' && line[i + 1] == second && i > 0 && line[i - 1] != u' ' &&
                line[i - 1] != u'\t') {
                line[i] = u'\t';
                changed = true;
                i += 2;
            } else {
                i += 1;
            }
        }
    };
    pass(u' ');
    pass(u'$');
    return changed;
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

TConverter::TBusyScope::TBusyScope(TConverter& c) : FConverter(c)
{
    if (FConverter.FBusy++ == 0 && FConverter.OnLoadStarted)
        FConverter.OnLoadStarted();
}

TConverter::TBusyScope::~TBusyScope()
{
    if (--FConverter.FBusy == 0 && FConverter.OnLoadFinished) {
        try {
            FConverter.OnLoadFinished();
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

void TConverter::ClearSourceView()
{
    if (Busy())
        return;
    SourceHasText = false;
    StatementSource.clear();
    SourceChanged();
}

// ------------------------------------------------------------------ loading entry points

TLoadResult TConverter::LoadSelectedFile(const QString& s)
{
    return RunBusy(TLoadResult::Refused, [&] { return DoLoadSelectedFile(s); });
}

bool TConverter::ShowCSVFile(const QString& aFileName)
{
    return RunBusy(false, [&] { return DoShowCSVFile(aFileName); });
}

bool TConverter::ShowExcelFile(const QString& aFileName)
{
    return RunBusy(false, [&] { return DoShowExcelFile(aFileName); });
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

TLoadResult TConverter::DoLoadSelectedFile(const QString& s)
{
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
    LastLabel = rtl::ExtractFileName(FileName);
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
    {
        QStringList read;
        bool readNothing = false;
        QString error;
        if (!ReadTextLines(aFileName, InputEncoding, read, readNothing, error)) {
            Report(QStringLiteral("Could not load file ") + aFileName, error);
            return false;
        }
        if (!readNothing)
            lines = std::move(read);
    }
    TraceTime(QStringLiteral("normalize"));
    const QChar sep = DetectFieldSeparator(lines, rtl::Settings().ListSeparator);
    JoinMultilineRecords(lines, sep);
    RemoveLeadingEmptyLines(lines);
    TraceTime(QStringLiteral("normalize done"));

    const QString ext = rtl::UpperCase(rtl::ExtractFileExt(aFileName));
    if (ext == QStringLiteral(".TXT") || ext == QStringLiteral(".ETX")) {
        for (QString& line : lines)
            if (!line.contains(u'\t'))
                SpacesToTabs(line);
    }
    TraceTime(QStringLiteral("meSource assign"));
    StatementSource.clear();
    SourceHasText = !lines.isEmpty();
    SourceChanged();
    TraceTime(QStringLiteral("meSource assign done"));
    SetNoHeaderLine(false);
    SetSeparatorOverride(FieldSeparatorOverride());
    return DoParseCSV(GetParsedFileIndex(aFileName)) >= 0;
}

bool TConverter::DoShowExcelFile(const QString& aFileName)
{
    QString text, error;
    const QChar sep = rtl::Settings().ListSeparator;
    if (!WorkbookExportText(aFileName, sep, text, error)) {
        Report(SCannotOpenFile, aFileName + QStringLiteral(": ") + error);
        return false;
    }
    lines = SplitTextLines(text);
    text.clear();
    JoinMultilineRecords(lines, sep);
    RemoveLeadingEmptyLines(lines);
    StatementSource.clear();
    SourceHasText = !lines.isEmpty();
    SourceChanged();
    return DoParseCSV(GetParsedFileIndex(aFileName)) >= 0;
}

bool TConverter::LoadFileFromSource(const QString& text)
{
    if (Busy())
        return false;
    TBusyScope busy(*this);
    DoClearListView();
    IncludeFileType(LoadedFileTypes, ftCSV);
    lines = SplitTextLines(text);
    // Empty lines at the top would leave the guessed start line pointing
    // above the header once the row reader removes them.
    RemoveLeadingEmptyLines(lines);
    StatementSource.clear();
    SourceHasText = !text.isEmpty();
    SourceChanged();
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
    lines = QStringList();
    SourceHasText = false;
    SourceChanged();
    Report(LastLabel + QStringLiteral(": ") + message);
    return false;
}

int TConverter::DoParseCSV(int aParsedFileIndex)
{
    if (!getCSVConfig()) {
        if (OnViewUpdate)
            OnViewUpdate();
        return -1;
    }
    if (aParsedFileIndex >= 0) {
        if (FNameSplit.size() <= size_t(aParsedFileIndex))
            FNameSplit.resize(size_t(aParsedFileIndex) + 1, 0);
        FNameSplit[size_t(aParsedFileIndex)] = conf.NameTypeField.isEmpty() && !conf.NameField.isEmpty();
    }
    int n = 0;
    try {
        n = ParseCSVRows(
            lines, conf, &transactions, TCSVHeaderCallback(),
            [this](uint32_t RowNumber, const QStringList& Header, const QStringList& Row,
                   const TCSVConfig& CSVConfig, const QString& aLabel) {
                return LoadCSVRow(RowNumber, Header, Row, CSVConfig, aLabel);
            },
            [this](int mode, int progress, TParsedTransaction* T) { return LoadingProgress(mode, progress, T); },
            LastLabel, aParsedFileIndex, outputmode);
        if (n > 0) {
            PostParse();
            // The command line that writes a file runs its own check
            // on the list it writes.
            if (!outputmode)
                CheckForIssues();
        }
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
    DoClearListView();
    // The lines parsed again are delimited text (a workbook's too): its
    // input panel stays.
    IncludeFileType(LoadedFileTypes, ftCSV);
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
    for (const QString& f : files)
        DoLoadSelectedFile(f);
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

// ------------------------------------------------------------------ post-parse

bool TConverter::NameSplitForFile(int fileIndex) const
{
    return fileIndex >= 0 && size_t(fileIndex) < FNameSplit.size() && FNameSplit[size_t(fileIndex)];
}

void TConverter::ResetParsedValues(TParsedTransaction& T)
{
    // A write that would store what is already there (and whose side
    // effects have already happened) is left out: this runs several times
    // for every transaction of a load.
    const bool touched = T.isTouched();
    if (!(touched && T.Date() == T.TransDate() && T.InitiatedDate() != 0))
        T.SetDate(T.TransDate());
    if (!(touched && T.HasMemo() && T.Memo() == T.RawMemo()))
        T.SetMemo(T.RawMemo());
    // The payee is the raw name, except where the row mapping split a
    // name such as VENDOR/Acme Ltd into its name type and the name: then
    // it stays the part after the "/".
    const QString& raw = T.RawName();
    QStringView payee(raw);
    if (NameSplitForFile(T.ParsedFileIndex())) {
        const qsizetype slash = raw.indexOf(u'/');
        if (slash >= 0 && TrimView(payee.left(slash)) == T.NameType())
            payee = TrimView(payee.mid(slash + 1));
    }
    if (!(touched && T.Payee() == payee && T.MappedPayee() == payee))
        T.SetPayee(payee.size() == raw.size() ? raw : payee.toString());
}

void TConverter::PostParse()
{
    static const QChar dot(0x00B7);
    // Lines of one date share the text of their default entry number.
    QHash<TDate, QString> entryOfDate;
    for (TParsedTransaction* T : transactions) {
        // The working values first, so that a default entry number is made
        // from the date as finally read (after the row reader's rescan).
        ResetParsedValues(*T);
        if (T->Entry().isEmpty()) {
            auto it = entryOfDate.find(T->Date());
            if (it == entryOfDate.end())
                it = entryOfDate.insert(T->Date(),
                                        rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), T->Date()));
            T->SetEntry(*it);
        }
        if (!T->CheckNum().isEmpty()) {
            const QString clean = CleanCheckNumber(T->CheckNum());
            if (clean != T->CheckNum())
                T->SetCheckNum(clean);
        }
        TParsedAccount* A = T->Account();
        if (A && A->AccountID().isEmpty() && A->AccountName().contains(dot)) {
            const QStringList levels = A->AccountName().split(u':');
            QStringList names, numbers;
            for (const QString& level : levels) {
                const qsizetype p = level.indexOf(dot);
                if (p >= 0) {
                    numbers.append(level.left(p));
                    names.append(level.mid(p + 1));
                } else {
                    numbers.append(QString());
                    names.append(level);
                }
            }
            A->SetAccountName(names.join(u':'));
            A->SetAccountID(numbers.join(u':'));
        }
    }
}

int TConverter::CheckForIssues()
{
    const TTransactionRefs list = PrepareTransactionList();
    IssueCount = ValidateJournal(CurrentConvertToContext, list, &IssueLines, IssueLevel::Every);
    if (OnIssuesChecked)
        OnIssuesChecked(IssueCount);
    return IssueCount;
}

bool TConverter::LoadingProgress(int mode, int progress, TParsedTransaction* T)
{
    const uint32_t now = rtl::GetTickCount();
    if (T) {
        ResetParsedValues(*T);
        if (OnTransactionLoaded)
            OnTransactionLoaded(T);
    }
    if (uint32_t(now - lasttick) > 100 || lasttick == 0) {
        if (T && OnProgress)
            OnProgress(transactions.Count());
        lasttick = now;
    }
    return true;
}

void TConverter::DoClearListView()
{
    lasttick = 0;
    transactions.Clear();
    TParsedAccount::FreeAllAccounts();
    IssueLines.clear();
    LoadedFileTypes = 0;
    ClearCSVConfig(conf);
    if (OnCleared)
        OnCleared();
    if (OnViewUpdate)
        OnViewUpdate();
}

void TConverter::PostParseViewUpdate()
{
    // A command line that writes a file reads only tables, whose parse
    // has run PostParse on every line already; a second pass over a long
    // journal would change nothing.
    if (!outputmode)
        PostParse();
    if (OnViewUpdate)
        OnViewUpdate();
}

bool TConverter::AdjustYear(int newyear)
{
    if (Busy())
        return false;
    if (transactions.IsEmpty())
        return true;
    TBusyScope busy(*this);
    for (TParsedTransaction* T : transactions) {
        int y = 0, m = 0, d = 0;
        rtl::DecodeDate(T->Date(), y, m, d);
        TDate nd = 0;
        if (!rtl::TryEncodeDate(newyear, m, d, nd)) {
            Report(QStringLiteral("Invalid date: %1-%2-%3").arg(newyear).arg(m).arg(d));
            break;
        }
        nd += T->Date() - rtl::DateOf(T->Date());
        T->SetDate(nd);
        T->SetTransDate(nd);
    }
    TDateHelper::SetCurrentYear(newyear);
    if (OnViewUpdate)
        OnViewUpdate();
    return true;
}

void TConverter::DoReverseAmountSign()
{
    TParsedTransactionHelper::ReverseAmountSign(transactions.Refs());
    if (OnViewUpdate)
        OnViewUpdate();
}

void TConverter::CheckCreditCardReverse()
{
    if (CSVChangeAmountSign) {
        ReverseAmountSign();
        return;
    }
    for (TParsedTransaction* T : transactions) {
        if (T->Amount() >= 0)
            continue;
        const QString text = T->Memo() + T->Payee();
        if (TMatchHelper::Match(text, QStringLiteral("\"PAYMENT\""), false, false) &&
            TMatchHelper::Match(text, QStringLiteral("\"THANKYOU\""), false, false)) {
            CSVChangeAmountSign = true;
            ReverseAmountSign();
            return;
        }
    }
}

void TConverter::PopulateMoreTransactionDetails()
{
    for (TParsedTransaction* T : transactions)
        if ((!T->SecurityName().isEmpty() || !T->SecurityID().isEmpty()) && T->Ticker().isEmpty())
            T->PopulateSecurityByName();
}

// ------------------------------------------------------------------ statement files

namespace {

// Statement files larger than this are not read: no bank statement comes
// near it, and the whole file is held in memory while it is read.
constexpr qint64 kMaxStatementFileSize = qint64(256) * 1024 * 1024;

// The first `most` characters of the lines' text (a line break counting
// as one), as lines.
QStringList FirstCharacters(const QStringList& lines, qsizetype most)
{
    QStringList out;
    qsizetype left = most;
    for (const QString& line : lines) {
        if (left <= 0)
            break;
        out.append(line.left(left));
        left -= line.size() + 1;
    }
    return out;
}

}  // namespace

bool TConverter::LoadFile(const QString& aFileName, const QString& ext)
{
    return RunBusy(false, [&] { return DoLoadFile(aFileName, ext); });
}

bool TConverter::DoLoadFile(const QString& aFileName, const QString& ext)
{
    if (!rtl::FileExists(aFileName)) {
        Report(SFileDoesNotExist, aFileName);
        return false;
    }
    const qint64 size = QFileInfo(aFileName).size();
    if (size > kMaxStatementFileSize) {
        Report(QStringLiteral("The file is too large to read: %1 (%2 MB; at most %3 MB).")
                   .arg(aFileName)
                   .arg(size / (1024 * 1024))
                   .arg(kMaxStatementFileSize / (1024 * 1024)));
        return false;
    }
    QStringList text;
    bool readNothing = false;
    QString error;
    if (!ReadTextLines(aFileName, InputEncoding, text, readNothing, error)) {
        Report(QStringLiteral("Could not load file ") + aFileName, error);
        return false;
    }
    // The Source view shows the statement's beginning after what it held;
    // the delimited lines that a re-parse reads stay as they are.
    StatementSource += FirstCharacters(text, StatementSourceChars);
    SourceChanged();
    const int fileIndex = GetParsedFileIndex(aFileName);
    TParsedTransactionList result;
    const int count = TParserHelper::GetImportTransactions(
        aFileName, ext, text, result,
        [this](int mode, int progress, TParsedTransaction* T) { return LoadingProgress(mode, progress, T); },
        QIFInputDateFormat);
    // Taken over from the end, so that no list closes a gap per item.
    std::vector<TParsedTransaction*> read;
    read.reserve(size_t(result.Count()));
    for (int i = result.Count() - 1; i >= 0; --i)
        read.push_back(result.Extract(i));
    for (auto it = read.rbegin(); it != read.rend(); ++it) {
        TParsedTransaction* T = *it;
        if (!T)
            continue;
        T->SetParsedFileIndex(fileIndex);
        T->SetRow(transactions.Add(T) + 1);
    }
    PopulateMoreTransactionDetails();
    if (count > 0 && !read.empty())
        PostParse();
    if (OnViewUpdate)
        OnViewUpdate();
    return true;
}

void TConverter::ParseCallback(uint8_t stage, const QString& stext, int progress, bool& cancel)
{
    if (OnParseProgress)
        OnParseProgress(stage, stext, progress, cancel);
}

void TConverter::AddTransactionCallback(TParsedTransaction* T)
{
    if (T)
        transactions.Add(T);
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
    TBusyScope busy(*this);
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
    TBusyScope busy(*this);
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

// ------------------------------------------------------------------ command line

void TConverter::ReportJournalIssues(const TTransactionRefs& list, TConvertToContext context)
{
    // A journal that lacks something on every line would repeat the same
    // issue once per line: each issue text (what follows the row number)
    // is printed for its first lines only, then counted in one line. Only
    // the lines to print are kept.
    // The issue text after the row number is the level word and the text:
    // an issue kind is a text with a level.
    constexpr int kShownPerIssue = 20;
    struct TKind {
        uint8_t Level;
        int Seen;
        int Printed;
    };
    std::unordered_map<QString, std::vector<TKind>, TTextViewHash, TTextViewEqual> kinds;
    auto kindOf = [&](uint8_t level, const QString& text) -> TKind& {
        auto it = kinds.find(QStringView(text));
        if (it == kinds.end())
            it = kinds.emplace(text, std::vector<TKind>()).first;
        for (TKind& k : it->second)
            if (k.Level == level)
                return k;
        return it->second.emplace_back(TKind{level, 0, 0});
    };
    struct TShown {
        int Row;
        uint8_t Level;
        QString Text;
    };
    std::vector<TShown> shown;
    IssueCount = ValidateJournal(
        context, list,
        TIssueSink(
            [&](int row, uint8_t level, const QString& text) {
                if (++kindOf(level, text).Seen <= kShownPerIssue)
                    shown.push_back({row, level, text});
            },
            IssueLevel::Every));
    for (const TShown& s : shown) {
        TKind& k = kindOf(s.Level, s.Text);
        Report(QStringLiteral("warning: ") + IssueLine(s.Row, s.Level, s.Text));
        if (++k.Printed == kShownPerIssue && k.Seen > kShownPerIssue)
            Report(QStringLiteral("warning: ... and %1 more lines with the same issue")
                       .arg(k.Seen - kShownPerIssue));
    }
    qsizetype unfilled = 0;
    for (const TParsedTransaction* T : list)
        if (T->RawDate().isEmpty() && T->AccountName().isEmpty() && T->AmountIn() == 0 &&
            T->AmountOut() == 0)
            ++unfilled;
    if (unfilled > 0)
        Report(QStringLiteral("warning: %1 of %2 lines have no date, no account and no amount: "
                              "no mapped column filled them. Check the column mapping.")
                   .arg(unfilled)
                   .arg(list.size()));
}

bool TConverter::IsSwitch(const QString& arg)
{
    return arg.startsWith(u'/') && arg.indexOf(u'/', 1) < 0 && !QFileInfo::exists(arg);
}

TCommandLine TConverter::SplitCommandLine(const QStringList& args)
{
    TCommandLine cl;
    for (const QString& a : args) {
        if (IsSwitch(a)) {
            const QString sw = a.mid(1);
            cl.Switches.append(sw);
            const qsizetype eq = sw.indexOf(u'=');
            const QString name = rtl::UpperCase(eq >= 0 ? sw.left(eq) : sw);
            if (name == QStringLiteral("OUTPUT"))
                cl.OutputMode = true;
        } else {
            cl.Files.append(a);
        }
    }
    return cl;
}

bool TConverter::isCommandLineQuiet(const QStringList& args)
{
    return args.size() > 2 && args[args.size() - 2].toLower() == QStringLiteral("-o");
}

bool TConverter::LoadFromCommandLine(const QStringList& args)
{
    ExitCode = 0;
    if (args.isEmpty())
        return false;
    commandlineactive = true;
    TCommandLine cl = SplitCommandLine(args);
    if (cl.Files.isEmpty())
        return false;
    outputmode = cl.OutputMode;
    QString outputName;
    if (cl.OutputMode && cl.Files.size() >= 2)
        outputName = cl.Files.takeLast();

    int read = 0;
    for (const QString& f : cl.Files) {
        if (!QFileInfo::exists(f)) {
            Report(SFileDoesNotExist + QStringLiteral(": ") + f);
            continue;
        }
        const TLoadResult r = LoadSelectedFile(f);
        // The source lines are only kept for a re-parse in the window.
        if (cl.OutputMode)
            lines = QStringList();
        if (r == TLoadResult::Read)
            ++read;
        else if (r == TLoadResult::NotRead && cl.OutputMode)
            Report(QStringLiteral("This kind of file is not read: ") + f);
    }
    if (!cl.OutputMode)
        return false;

    ExitCode = 1;
    const QString ext = rtl::UpperCase(rtl::ExtractFileExt(outputName));
    if (outputName.isEmpty()) {
        Report(QStringLiteral("No output file is named: the last file argument names the .IIF or "
                              ".QBJ file to write."));
    } else if (ext != QStringLiteral(".IIF") && ext != QStringLiteral(".QBJ")) {
        Report(QStringLiteral("The output file name must end in .IIF or .QBJ: ") + outputName);
    } else if (read == 0) {
        Report(QStringLiteral("No input file could be read; nothing was written."));
    } else {
        const TTransactionRefs list = PrepareTransactionList();
        ReportJournalIssues(list, ext == QStringLiteral(".QBJ") ? toQBJ : toQBJIIF);
        QString message;
        bool ok = false;
        CurrentConvertToContext = toQBJIIF;
        const uint8_t enc = uint8_t(OutputEncodingIndex);
        if (ext == QStringLiteral(".IIF"))
            ok = TIIFParser::CreateQBJIIFFile(outputName, enc, IIFDateFormat, list, false, QStringList(),
                                              message);
        else
            ok = CreateQBJFile(outputName, list, QBJCompanyName, QBJCompanyID, enc, false, QStringList(),
                               message);
        if (!message.isEmpty())
            Report(message);
        if (ok && list.empty())
            Report(QStringLiteral("No journal lines were read: ") + outputName +
                   QStringLiteral(" holds no entries."));
        if (ok)
            ExitCode = 0;
        else if (message.isEmpty())
            Report(QStringLiteral("Could not write ") + outputName);
    }
    return true;
}

// ------------------------------------------------------------------ program

int RunCommandLine(const QStringList& args, bool exitWhenDone)
{
    TDateHelper::SetCurrentYear(rtl::CurrentYear());
    QString storageError;
    if (!InitStorageFiles(MyApp().InternalName(), storageError))
        for (const QString& line : storageError.split(u'\n'))
            std::fprintf(stderr, "talvo: %s\n", line.toUtf8().constData());
    MyApp().InitStorage(&AppStorage(), &CompanyStorage());
    MyApp().SetVersion(GetVersion());
    MyApp().SetLanguage(SystemLanguage());
    MyApp().LoadFromStorage();

    int code = 2;
    auto c = std::make_unique<TConverter>();
    c->OnMessage = [](const QString& text, const QString& detail) {
        QString line = QStringLiteral("talvo: ") + text;
        if (!detail.isEmpty())
            line += QStringLiteral(" (") + detail + u')';
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    };
    c->ReadSettings(AppStorage());
    c->ClearListView();
    if (c->LoadFromCommandLine(args))
        code = c->ExitCode;
    else
        std::fprintf(stderr, "talvo: the window is not available in this build; "
                             "use /OUTPUT input-file... output.iif|output.qbj\n");
    if (exitWhenDone) {
        // The settings files are written; the loaded journal needs no
        // freeing one by one when the process ends right here.
        FreeStorages();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    c.reset();
    FreeStorages();
    return code;
}
