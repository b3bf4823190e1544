// The main window: the input panels, the transactions grid, the source
// and issues views, the settings and the output tabs. The loading,
// checking and writing itself is done by the window's TConverter; the
// window adds the dialogs, the grid and the progress display.
#pragma once

#include "app/Converter.h"
#include "app/Translator.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QWidget;
class TRadioGroup;
class TRenamingsPage;
class TSourceModel;
class TTransactionsModel;
class TCheckHeader;
class TWebClient;
struct TWindowBoundsKeys;

// The parameters of the open and save dialogs (the dialogs themselves are
// shown through the UI services).
struct TFileDialogSetup {
    QString Title;
    QString Filter;
    QString InitialDir;
    QString FileName;
};

class TfmMain : public QMainWindow, public ITranslatable {
    Q_OBJECT
public:
    // `args` are the program's arguments without the program name. Every
    // message box and dialog goes through UIServices().
    explicit TfmMain(const QStringList& args, QWidget* parent = nullptr);
    ~TfmMain() override;

    TConverter& Converter() { return *FConverter; }
    // True when the command line asked for output and it ran during
    // creation (the program ends; the window is never shown).
    bool CommandLineDone() const { return FCommandLineDone; }
    int CommandLineExitCode() const { return FConverter->ExitCode; }
    bool AppReady() const { return FAppReady; }
    // True while the converter works (a load, a re-parse, a journal check,
    // a conversion), and while the window takes the input given during that
    // work as it ends. Every command is refused then (RunCommand).
    bool Busy() const;

    // The first-run notice and the about window; tests put their own
    // functions here.
    std::function<bool()> ShowFirstNoticeForm;
    std::function<void()> ShowAboutForm;
    // The mapping window: gets the lines, the grid's captions, the output
    // context, the input date order, the mapping and the profile name (both
    // may be changed); true when the user accepted. Tests put their own
    // function here.
    std::function<bool(const QStringList& lines, const QStringList& columnNames,
                       TConvertToContext context, const QString& dateFormat, TCSVConfig& config,
                       QString& profileName)>
        DoCSVMapping;

    // ---- commands (each runs inside RunCommand)
    void btBrowseClick();
    void btPasteFromClipboardClick();
    void btSaveClick();
    void btReviewMappingClick();
    void ApplyCSVInputSettingsClick();
    void CSVMappingsChange();
    void ShowDatesChange();
    void tsOutputChange();
    // Another output encoding: the Issues tab tells what it cannot write.
    void OutputEncodingChange();
    void PDFSettingsApplyClick();
    // The PDF library choice changed (bound to no control): reloads a PDF.
    void PDFLibraryChange();
    // Keeps recent entries in a combo box: its trimmed text, when not
    // empty and not yet listed, becomes the first item; past 10 items the
    // last one goes. Bound to no control.
    static void SaveDropDown(QComboBox* ComboBox);
    void PDFLoadStopClick();
    // The PDF panel's progress (no command reads PDF files yet).
    void InitPDFProgress();
    void PDFParseCallback(int stage, const QString& stext, int progress, bool& cancel, TParsedTransaction* T);
    // The window has no status bar; kept for the loaders that report to it.
    void SetStatusBar(const QString&) {}
    void edYearChange();
    void btChangeAmountSignClick();
    void btAddTransactionClick();
    void meAboutClick();
    void ShowFirstTimeNotice();
    // Help > Check for updates: asks the update address set in the
    // settings and answers when the answer comes (the window stays usable).
    void mnCheckForUpdatesClick();
    // Sends the install report to the identity's service address without
    // waiting for it; the default of the SendInstallReport hook.
    void PostInstallReport();
    // The popup menu's commands, by tag (0 "Change +/-" ... 6 "Year -"),
    // on the rows selected in the grid.
    void mnChangeAmountSignClick(int tag);
    void SortByColumn(int column);
    void SetAllSelected(bool selected);

    // Runs one command: an exception ends it, the grid is refreshed, the
    // busy state cleared and the text shown in an information box. While
    // the window is busy the command is refused at once (not run later).
    void RunCommand(const std::function<void()>& command);

    // ---- steps of the start and the views
    void ApplicationIdle();
    // Loads the files named on the command line (absolute names) as Browse
    // does; the first idle moment does it once the window is up.
    void LoadCommandLineFiles();
    bool CommandLineLoadPending() const { return FCommandLineLoadPending; }
    void Timer2Timer();
    void Timer1Timer();
    void UpdateTransactionsView();
    void PopulateGridColumns();
    void ColumnWidthsSave();
    void ColumnWidthsRestore();
    void AdjustColumnWidthsInit();
    void AdjustColumnWidthsDone();
    // Writes the settings kept by the window; false (the reason written to
    // standard error) when the settings file could not be written.
    bool SaveSettings();
    QString GetCaption() const;

    // The column widths measured during the last load.
    const std::vector<int>& MeasuredWidths() const { return FWidths; }
    // The proposed output name of the save dialog (folder and name).
    TFileDialogSetup SaveDialogSetup() const;
    // The open dialog's parameters as Browse shows them next.
    TFileDialogSetup OpenDialogSetup() const;

    // Hooks filled in by the renaming lists and the install report; until
    // then they do nothing.
    std::function<void(const QString& profile)> UpdateRenamingsList;
    std::function<void()> InitPayeeCategoryMappingViews;
    std::function<void()> SaveRenamings;
    std::function<void(const QString& line)> AddPayeeToCategoryMapping;
    std::function<void(const QString& line)> AddPayeeToPayeeMapping;
    std::function<void()> SendInstallReport;

    // ---- translation and the Language menu (talvo_fm_form_main_translate.cpp)
    void Translate(quint16 iKey, const QString& value) override;
    QString GetTranslateSectionName() override;
    void PostTranslate() override;
    // Builds the Language menu (once).
    void mnLanguageClick();
    void mnLanguageItemClick(QAction* item);

    // ---- File and Help menu commands (talvo_fm_form_main_menus.cpp)
    void mnWelcomeNoteClick();
    void MenuItem2Click();
    void ShowMappingFolderClick();
    void miExcelToIIFClick();
    void btIIFLayoutClick();
    // The renaming lists' page (the hidden Renamings tab).
    TRenamingsPage& Renamings() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void BuildInputPanels(QWidget* page);
    void BuildOutputPanel(QWidget* parent);
    void BuildSettingsTab(QWidget* page);
    void BuildMenus();
    void ConnectControls();
    void ReadSettings();
    void RestoreBounds();
    static const TWindowBoundsKeys& BoundsKeys();
    void CheckFormSize();
    void ShowInputPanels();
    void FinishPDFProgress();
    void SetToContext();
    // The output tab of the converter's context, without a change event.
    void ShowOutputTab();
    // The converter's output encoding, without a change event.
    void ShowOutputEncoding();
    void ResetGridSort();
    void ReadControls();
    void SetBusy(bool busy);
    void OnCleared();
    void OnWorkStarted(TBusyWork work);
    void OnWorkFinished(TBusyWork work);
    void UpdateProfileBox();
    void UpdateSourceView();
    void UpdateIssuesView(int count);
    void OnProgress(int count);
    // The Transactions tab's caption with the number of lines.
    void ShowTransactionCount(int count);
    // Lets the window repaint while it is busy. User input is taken too,
    // not held back: it meets the busy window and is ignored at once,
    // instead of being carried out once the work ends.
    void ProcessEventsWhileBusy();
    void AdjustColumnWidths(TParsedTransaction* T);
    void ShowMessage(const QString& text);
    bool ConfirmPerFileTargets(const TTransactionRefs& list);
    QList<int> SelectedRows() const;
    void LoadSelectedFiles(const QStringList& files);
    // Translator set-up and the first translation (creation); leaving it.
    void InitTranslation();
    void DoneTranslation();
    void RestoreDesignTexts();
    void ConnectMenuCommands();
    void ExportIIFLayout(bool csvAsText);

    std::unique_ptr<TConverter> FConverter;
    bool FCommandLineDone = false;
    bool FAppReady = false;
    bool FFirstTime = false;
    bool FShowStartNotice = false;
    int FCommandDepth = 0;
    bool FPDFStop = false;
    QStringList FCommandLineFiles;
    bool FCommandLineLoadPending = false;
    int FExposeWaits = 0;
    bool FCloseRequested = false;  // asked for during a load; done when it ends
    bool FEndingWork = false;  // the input given during the work is being taken
    bool FClosed = false;
    // The lines changed (edit, tick, popup command) since the last journal
    // check: the Issues tab and Convert check them again.
    bool FIssuesStale = false;
    void MarkLinesChanged() { FIssuesStale = true; }
    void CheckIssuesIfStale();
    // The journal check of the Issues tab (output tab, output encoding,
    // Issues tab shown while stale, Convert): work like a load, greyed and
    // stepping, that leaves the lines as they are, so the Transactions
    // caption and the column widths stay as they were (TBusyWork::Check).
    void CheckIssues();
    QStringList FColumnNames;
    std::vector<int> FWidths;
    std::vector<int> FLongest;  // per column: the longest text measured so far
    QHash<QString, QString> FColumnWidths;  // caption -> width
    TFileDialogSetup FOpenDialog;
    QString FSaveDialogTitle;
    // The texts the translation may replace, as designed (by id).
    QHash<quint16, QString> FDesignTexts;
    bool FTranslating = false;  // a translation has handed its first line
    bool FLanguageMenuBuilt = false;
    std::unique_ptr<TRenamingsPage> FRenamings;
    // The web requests (update check, install report); made on first use.
    std::unique_ptr<TWebClient> FWeb;
    TWebClient& Web();

public:
    // ---- controls (names as the object names)
    QLineEdit* edFileName = nullptr;
    QPushButton* btPasteFromClipboard = nullptr;
    QPushButton* btBrowse = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* tcMain = nullptr;
    QWidget* tsTransactions = nullptr;
    QFrame* InputCSV = nullptr;
    QPushButton* btReviewMapping = nullptr;
    QComboBox* CSVMappings = nullptr;
    QLabel* laInputDateFormat = nullptr;
    QComboBox* CSVInputDateFormat = nullptr;
    QLabel* laEncoding = nullptr;
    QComboBox* cbInputEncoding = nullptr;
    QLabel* laFieldSeparator = nullptr;
    TRadioGroup* rgFieldSeparator = nullptr;
    QPushButton* ApplyCSVInputSettings = nullptr;
    QCheckBox* CSVChangeAmountSign = nullptr;
    QFrame* InputQIF = nullptr;
    QComboBox* QIFInputDateFormat = nullptr;
    QCheckBox* QIFQuickenDates = nullptr;
    QFrame* InputPDF = nullptr;
    QLineEdit* PDFPageFrom = nullptr;
    QLineEdit* PDFPageTo = nullptr;
    QLineEdit* PDFPassword = nullptr;
    QComboBox* PDFInputDateFormat = nullptr;
    QCheckBox* PDFOCR = nullptr;
    QComboBox* OCRResolution = nullptr;
    QPushButton* PDFSettingsApply = nullptr;
    QFrame* paPDFProgress = nullptr;
    QLabel* laPDFProgress = nullptr;
    QProgressBar* PDFProgress = nullptr;
    QPushButton* PDFLoadStop = nullptr;
    QTableView* gridT1 = nullptr;
    QMenu* PopupViewT = nullptr;
    QFrame* paBottomButtons = nullptr;
    QLabel* laShowDates = nullptr;
    QComboBox* ShowDates = nullptr;
    QLabel* laSetYear = nullptr;
    QSpinBox* edYear = nullptr;
    QPushButton* btAddTransaction = nullptr;
    QWidget* tsSource = nullptr;
    QListView* meSource = nullptr;
    QWidget* tsIssues = nullptr;
    QPlainTextEdit* meIssues = nullptr;
    QWidget* tsSettings = nullptr;
    QTabWidget* tcSettings = nullptr;
    QWidget* tsSettinsMain = nullptr;
    QLabel* laOutputEncoding = nullptr;
    QComboBox* OutputEncoding = nullptr;
    QLabel* laAmountFormat = nullptr;
    QSpinBox* DecimalAmount = nullptr;
    QLabel* laSharesFormat = nullptr;
    QSpinBox* DecimalShares = nullptr;
    QRadioButton* rbOutDot = nullptr;
    QRadioButton* rbOutComma = nullptr;
    QCheckBox* ckProcessMultipleFilesSeparately = nullptr;
    QWidget* tsRenamings = nullptr;
    QWidget* paOUT = nullptr;
    QTabWidget* tsOutput = nullptr;
    QWidget* tsIIF = nullptr;
    QComboBox* cbIIFDateFormat = nullptr;
    QComboBox* IIFTransactionType = nullptr;
    QFrame* paOutputIIF = nullptr;
    QLineEdit* IIFExpensesAccountName = nullptr;
    QLineEdit* IIFIncomeAccountName = nullptr;
    QCheckBox* IIFChecksToPrint = nullptr;
    QWidget* tsQBJ = nullptr;
    QLineEdit* QBJCompanyName = nullptr;
    QLineEdit* QBJCompanyID = nullptr;
    QFrame* paConvert = nullptr;
    QPushButton* btSave = nullptr;
    QCheckBox* ckOpenAfterSave = nullptr;
    QMenu* mnFile = nullptr;
    QAction* MenuItem5 = nullptr;
    QAction* MenuItem6 = nullptr;
    QAction* miExcelToIIF = nullptr;
    QAction* ShowMappingFolder = nullptr;
    QAction* mnSaveRenamings = nullptr;
    QMenu* mnLanguage = nullptr;
    QMenu* mnHelp = nullptr;
    QAction* meAbout = nullptr;
    QAction* mnWelcomeNote = nullptr;
    QAction* MenuItem2 = nullptr;
    QAction* mnCheckForUpdates = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    TTransactionsModel* GridModel = nullptr;
    TCheckHeader* GridHeader = nullptr;
    TSourceModel* SourceModel = nullptr;
};
