#include "app/windows/talvo_fm_form_main.h"
#include "app/windows/talvo_fm_form_main_internal.h"

#include "app/ParsedTransactionView.h"
#include "app/UIServices.h"
#include "app/UIUtils.h"
#include "app/WebRequests.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "app/windows/RadioGroup.h"
#include "app/windows/TransactionsGrid.h"
#include "app/windows/UIUtils.h"
#include "app/windows/fm_form_about.h"
#include "app/windows/fm_form_csv_mapper.h"
#include "app/windows/talvo_fm_form_firstnotice.h"
#include "app/windows/talvo_fm_form_main_renamings.h"
#include "model/DateHelper.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/rtl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace {

const QString kOpenTitle = QStringLiteral("Please select a bank file to convert");
const QString kSaveTitle = QStringLiteral("Please select folder and filename to save");

// The design size of the window and the smallest stored size that is
// still usable.
constexpr int kDesignWidth = 876;
constexpr int kDesignHeight = 604;
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 320;

}  // namespace

TfmMain::TfmMain(const QStringList& args, QWidget* parent) : QMainWindow(parent)
{
    FConverter = std::make_unique<TConverter>();
    ShowFirstNoticeForm = [] { return TConverterFirstNotice::Show(); };
    ShowAboutForm = [] { TfmAbout::ShowForm(); };
    SendInstallReport = [this] { PostInstallReport(); };
    DoCSVMapping = &TfmCSVMapper::DoCSVMapping;
    BuildForm();
    FOpenDialog.Title = kOpenTitle;
    FSaveDialogTitle = kSaveTitle;
    FRenamings = std::make_unique<TRenamingsPage>(*this);

    TConverter& c = *FConverter;
    c.OnMessage = [this](const QString& text, const QString& detail) {
        ShowMessage(detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail);
    };
    c.OnProgress = [this](int count) { OnProgress(count); };
    c.OnTransactionLoaded = [this](TParsedTransaction* T) { AdjustColumnWidths(T); };
    c.OnViewUpdate = [this] { UpdateTransactionsView(); };
    c.OnIssuesChecked = [this](int count) { UpdateIssuesView(count); };
    c.OnCleared = [this] { OnCleared(); };
    c.OnWorkStarted = [this](TBusyWork work) { OnWorkStarted(work); };
    c.OnWorkFinished = [this](TBusyWork work) { OnWorkFinished(work); };
    c.OnSourceChanged = [this] { UpdateSourceView(); };
    c.OnParseProgress = [this](uint8_t stage, const QString& stext, int progress, bool& cancel) {
        PDFParseCallback(stage, stext, progress, cancel, nullptr);
    };

    // Creation, in the order the later steps rely on.
    c.LoadedFileTypes = 0;
    ShowInputPanels();

    const int year = rtl::CurrentYear();
    edYear->setRange(1980, year + 5);
    TDateHelper::SetCurrentYear(year);
    edYear->setValue(year);

    QString storageError;
    const bool storageOk = InitStorageFiles(MyApp().InternalName(), storageError);
    MyApp().InitStorage(&AppStorage(), &CompanyStorage());
    MyApp().SetVersion(GetVersion());
    MyApp().SetLanguage(SystemLanguage());
    MyApp().LoadFromStorage();
    MesBoxTitle() = MyApp().Name();
    setWindowTitle(GetCaption());
    // A settings file that was refused is said, as the command line says
    // it: nothing the user sets is kept in it.
    if (!storageOk)
        ShowMessage(storageError);

    paOutputIIF->setVisible(false);
    tsOutput->setCurrentWidget(tsIIF);
    btAddTransaction->setVisible(false);
    laSetYear->setVisible(false);
    edYear->setVisible(false);
    laSharesFormat->setVisible(false);
    DecimalShares->setVisible(false);
    laAmountFormat->setText(QStringLiteral("Decimals"));
    InitTranslation();

    ReadSettings();
    FinishPDFProgress();
    if (UpdateRenamingsList)
        UpdateRenamingsList(AppStorage().ReadString(QStringLiteral("CurrentRenamingProfile"), QString()));
    if (InitPayeeCategoryMappingViews)
        InitPayeeCategoryMappingViews();
    CheckFormSize();

    FFirstTime = true;
    tcSettings->setCurrentWidget(tsSettinsMain);
    tcMain->setCurrentWidget(tsTransactions);
    ShowDatesChange();
    PopulateGridColumns();
    c.ClearListView();
    tcMain->setTabText(tcMain->indexOf(tsTransactions), sTransactions());
    ConnectControls();

    // The command line: output mode converts right here and the program
    // ends; files without it are loaded into the window.
    c.commandlineactive = !args.isEmpty();
    const TCommandLine cl = TConverter::SplitCommandLine(args);
    if (cl.OutputMode && !cl.Files.isEmpty()) {
        c.LoadFromCommandLine(args);
        FCommandLineDone = true;
        return;
    }
    // Named files are loaded once the window is up (ApplicationIdle), as
    // Browse loads them; a relative name is taken from the folder the
    // program was started in, so that each output can go next to its file.
    for (const QString& f : cl.Files)
        FCommandLineFiles.append(QFileInfo(f).absoluteFilePath());
    FCommandLineLoadPending = !FCommandLineFiles.isEmpty();
    FAppReady = true;
    RunCommand([this] { tsOutputChange(); });
    // The deferred start runs once the event loop is idle.
    QTimer::singleShot(0, this, [this] { ApplicationIdle(); });
}

TfmMain::~TfmMain()
{
    DoneTranslation();
    // The grid must not ask the converter for cells while it goes.
    gridT1->setModel(nullptr);
    FConverter.reset();
}

TRenamingsPage& TfmMain::Renamings() const
{
    return *FRenamings;
}

QString TfmMain::GetCaption() const
{
    return MyApp().Name() + QStringLiteral(" (") + MyApp().Version() + u')';
}

bool TfmMain::Busy() const
{
    return FConverter->Busy() || FEndingWork;
}

void TfmMain::ConnectControls()
{
    auto cmd = [this](auto member) { return [this, member] { RunCommand([this, member] { (this->*member)(); }); }; };
    connect(btBrowse, &QPushButton::clicked, this, cmd(&TfmMain::btBrowseClick));
    connect(MenuItem5, &QAction::triggered, this, cmd(&TfmMain::btBrowseClick));
    connect(btPasteFromClipboard, &QPushButton::clicked, this, cmd(&TfmMain::btPasteFromClipboardClick));
    connect(btSave, &QPushButton::clicked, this, cmd(&TfmMain::btSaveClick));
    connect(MenuItem6, &QAction::triggered, this, cmd(&TfmMain::btSaveClick));
    connect(btReviewMapping, &QPushButton::clicked, this, cmd(&TfmMain::btReviewMappingClick));
    connect(ApplyCSVInputSettings, &QPushButton::clicked, this, cmd(&TfmMain::ApplyCSVInputSettingsClick));
    connect(PDFSettingsApply, &QPushButton::clicked, this, cmd(&TfmMain::PDFSettingsApplyClick));
    // Stop is meant for the time a statement is read: it is no command.
    connect(PDFLoadStop, &QPushButton::clicked, this, [this] { PDFLoadStopClick(); });
    connect(btAddTransaction, &QPushButton::clicked, this, cmd(&TfmMain::btAddTransactionClick));
    connect(meAbout, &QAction::triggered, this, cmd(&TfmMain::meAboutClick));
    connect(mnWelcomeNote, &QAction::triggered, this, cmd(&TfmMain::mnWelcomeNoteClick));
    ConnectMenuCommands();
    connect(mnCheckForUpdates, &QAction::triggered, this, cmd(&TfmMain::mnCheckForUpdatesClick));
    // A choice made while busy is refused like any command; its control
    // shows the one in force again.
    connect(CSVMappings, &QComboBox::currentIndexChanged, this, [this] {
        if (Busy())
            UpdateProfileBox();
        else
            RunCommand([this] { CSVMappingsChange(); });
    });
    connect(ShowDates, &QComboBox::currentIndexChanged, this, cmd(&TfmMain::ShowDatesChange));
    connect(tsOutput, &QTabWidget::currentChanged, this, [this] {
        if (Busy())
            ShowOutputTab();
        else
            RunCommand([this] { tsOutputChange(); });
    });
    connect(OutputEncoding, &QComboBox::currentIndexChanged, this, [this] {
        if (Busy())
            ShowOutputEncoding();
        else
            RunCommand([this] { OutputEncodingChange(); });
    });
    connect(edYear, &QSpinBox::valueChanged, this, cmd(&TfmMain::edYearChange));
    // The start's timers wait for the end of any work: what they open (the
    // notice, the open dialog) never comes up in the middle of a load.
    auto timed = [this](QTimer* timer, void (TfmMain::*member)()) {
        connect(timer, &QTimer::timeout, this, [this, timer, member] {
            if (Busy())
                timer->start();
            else
                RunCommand([this, member] { (this->*member)(); });
        });
    };
    timed(Timer1, &TfmMain::Timer1Timer);
    timed(Timer2, &TfmMain::Timer2Timer);
    connect(GridHeader, &QHeaderView::sectionClicked, this,
            [this](int section) { RunCommand([this, section] { SortByColumn(section); }); });
    connect(GridHeader, &TCheckHeader::Toggled, this,
            [this](bool on) { RunCommand([this, on] { SetAllSelected(on); }); });
    // An edit or a tick in the grid changes the lines the Issues tab tells
    // about; it is checked again when it is shown.
    connect(GridModel, &TTransactionsModel::Edited, this, [this] { MarkLinesChanged(); });
    // An edit that did not read is said as soon as its editor has closed
    // (a box shown while the editor commits would take its focus midway).
    connect(GridModel, &TTransactionsModel::EditRefused, this, [this](const QString& message) { ShowMessage(message); },
            Qt::QueuedConnection);
    connect(tcMain, &QTabWidget::currentChanged, this, [this] {
        if (tcMain->currentWidget() == tsIssues)
            RunCommand([this] { CheckIssuesIfStale(); });
    });
    connect(gridT1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!Busy())
            PopupViewT->popup(gridT1->viewport()->mapToGlobal(pos));
    });
}

// ------------------------------------------------------------------ grid

QList<int> TfmMain::SelectedRows() const
{
    QList<int> rows;
    const int count = FConverter->transactions.Count();
    for (const QModelIndex& i : gridT1->selectionModel()->selectedRows())
        if (i.row() >= 0 && i.row() < count && i.row() < GridModel->rowCount())
            rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfmMain::mnChangeAmountSignClick(int tag)
{
    if (Busy())
        return;
    TConverter& c = *FConverter;
    const QList<int> rows = SelectedRows();
    if (tag == 5 || tag == 6) {
        // Every date is checked first: a year without the day (29
        // February) changes no row at all.
        const int step = tag == 5 ? 1 : -1;
        std::vector<TDate> dates;
        dates.reserve(size_t(rows.size()));
        for (int r : rows) {
            TParsedTransaction* T = c.transactions.Items(r);
            int y = 0, m = 0, d = 0;
            rtl::DecodeDate(T->Date(), y, m, d);
            TDate nd = 0;
            if (!rtl::TryEncodeDate(y + step, m, d, nd)) {
                ShowMessage(QStringLiteral("Row %1: the date %2 has no such day in %3; no date was changed.")
                                .arg(T->Row())
                                .arg(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), T->Date()))
                                .arg(y + step));
                return;
            }
            dates.push_back(nd + (T->Date() - rtl::DateOf(T->Date())));
        }
        for (int i = 0; i < rows.size(); ++i)
            c.transactions.Items(rows[i])->SetDate(dates[size_t(i)]);
        if (!rows.isEmpty())
            MarkLinesChanged();
        UpdateTransactionsView();
        return;
    }
    for (int r : rows) {
        TParsedTransaction* T = c.transactions.Items(r);
        switch (tag) {
        case 0: T->SetAmount(-T->Amount()); break;
        case 1: T->SetSelected(true); break;
        case 2: T->SetSelected(false); break;
        case 3:
            if (AddPayeeToCategoryMapping)
                AddPayeeToCategoryMapping(T->Payee());
            break;
        case 4:
            if (AddPayeeToPayeeMapping)
                AddPayeeToPayeeMapping(T->Payee());
            break;
        default: break;
        }
    }
    // The renaming commands (3, 4) change no line.
    if (!rows.isEmpty() && tag <= 2)
        MarkLinesChanged();
    UpdateTransactionsView();
}

void TfmMain::SetAllSelected(bool selected)
{
    if (Busy())
        return;
    for (TParsedTransaction* T : FConverter->transactions)
        T->SetSelected(selected);
    MarkLinesChanged();
    UpdateTransactionsView();
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Return starts editing the current cell (while an editor is open the
    // keys go to the editor, not to the grid).
    if (watched == gridT1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndex i = gridT1->currentIndex();
            if (i.isValid() && (GridModel->flags(i) & Qt::ItemIsEditable)) {
                gridT1->edit(i);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::AdjustColumnWidthsInit()
{
    const int n = GridModel->columnCount();
    FWidths.assign(size_t(n), 0);
    FLongest.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        FWidths[size_t(i)] = gridT1->columnWidth(i);
}

void TfmMain::AdjustColumnWidths(TParsedTransaction* T)
{
    if (!T || !GridModel->CellText)
        return;
    const int n = std::min<int>(GridModel->columnCount(), int(FWidths.size()));
    const QFontMetrics fm = gridT1->fontMetrics();
    for (int i = 0; i < n; ++i) {
        // The text as the cell shows it (a long one cut); only a text longer
        // than any before it can widen the column.
        const QString text = GridModel->Shown(T, i);
        if (text.isEmpty() || text.size() <= FLongest[size_t(i)])
            continue;
        FLongest[size_t(i)] = int(text.size());
        const int w = fm.horizontalAdvance(text) + 20;
        if (w > FWidths[size_t(i)])
            FWidths[size_t(i)] = w;
    }
}

void TfmMain::AdjustColumnWidthsDone()
{
    const int n = std::min<int>(GridModel->columnCount(), int(FWidths.size()));
    for (int i = 0; i < n; ++i)
        if (gridT1->columnWidth(i) < FWidths[size_t(i)])
            gridT1->setColumnWidth(i, FWidths[size_t(i)]);
}

void TfmMain::ColumnWidthsSave()
{
    for (int i = 0; i < FColumnNames.size(); ++i)
        FColumnWidths.insert(FColumnNames[i], QString::number(gridT1->columnWidth(i)));
}

void TfmMain::ColumnWidthsRestore()
{
    for (int i = 0; i < FColumnNames.size(); ++i) {
        bool ok = false;
        const int w = FColumnWidths.value(FColumnNames[i]).toInt(&ok);
        if (ok)
            gridT1->setColumnWidth(i, w);
    }
}

void TfmMain::UpdateTransactionsView()
{
    TParsedTransactionView::SetFormats(false);
    GridModel->Refresh();
    UpdateSourceView();
}

void TfmMain::UpdateSourceView()
{
    const TConverter& c = *FConverter;
    // The view shares the converter's source text, followed by the
    // beginning of statement files; it is only handed over again when the
    // converter holds another one.
    const TSourceLines source = c.SourceHasText ? c.Source : TSourceLines();
    if (!SourceModel->Shows(source, c.StatementSource))
        SourceModel->SetLines(source, c.StatementSource);
}

void TfmMain::UpdateIssuesView(int count)
{
    FIssuesStale = false;
    meIssues->setPlainText(FConverter->IssueLines.join(u'\n'));
    tcMain->setTabText(tcMain->indexOf(tsIssues), QStringLiteral("Issues (%1)").arg(count));
}

void TfmMain::CheckIssuesIfStale()
{
    if (FIssuesStale && !Busy())
        CheckIssues();
}

void TfmMain::CheckIssues()
{
    FConverter->CheckForIssues();
}

void TfmMain::OnProgress(int count)
{
    if (FConverter->BusyWork() != TBusyWork::Check)
        ShowTransactionCount(count);
    ProcessEventsWhileBusy();
}

void TfmMain::ShowTransactionCount(int count)
{
    tcMain->setTabText(tcMain->indexOf(tsTransactions), sTransactions() + QStringLiteral(" (%1)").arg(count));
}

void TfmMain::ProcessEventsWhileBusy()
{
    // Input held back here would be carried out once the work ends: a
    // Ctrl+O or a click on Browse would open the open dialog after the
    // load, a Convert would write a file. Taken now, it meets disabled
    // controls and actions, and every command refuses to run while busy
    // (RunCommand), so it is ignored at once; a close waits for the end.
    QCoreApplication::processEvents();
}

// ------------------------------------------------------------------ start and views

void TfmMain::ShowInputPanels()
{
    const TFileTypeSet s = FConverter->LoadedFileTypes;
    InputCSV->setVisible(InFileTypeSet(s, ftCSV));
    InputQIF->setVisible(InFileTypeSet(s, ftQIF));
    InputPDF->setVisible(InFileTypeSet(s, ftPDF));
}

void TfmMain::FinishPDFProgress()
{
    paPDFProgress->setVisible(false);
}

void TfmMain::SetToContext()
{
    FConverter->OutputTab = tsOutput->currentIndex();
    FConverter->SetToContext();
}

void TfmMain::UpdateProfileBox()
{
    const TConverter& c = *FConverter;
    const QSignalBlocker block(CSVMappings);
    CSVMappings->clear();
    CSVMappings->addItems(c.MappingProfiles);
    const qsizetype i = c.ProfileName.isEmpty() ? 0 : c.MappingProfiles.indexOf(c.ProfileName);
    CSVMappings->setCurrentIndex(i > 0 ? int(i) : 0);
}

void TfmMain::ReadSettings()
{
    TStorage& s = AppStorage();
    TConverter& c = *FConverter;
    c.ReadSettings(s);
    const QSignalBlocker blockTabs(tsOutput);
    tsOutput->setCurrentIndex(c.OutputTab);
    FShowStartNotice = s.ReadBoolean(QStringLiteral("showstartnotice"), true);
    TUIUtils::SetComboBox(CSVInputDateFormat, c.InputDateFormat);
    {
        const QSignalBlocker block(OutputEncoding);
        OutputEncoding->clear();
        OutputEncoding->addItems(c.OutputEncodings);
        OutputEncoding->setCurrentIndex(c.OutputEncodingIndex);
    }
    if (c.OutDecimalComma)
        rbOutComma->setChecked(true);
    else
        rbOutDot->setChecked(true);
    ckProcessMultipleFilesSeparately->setChecked(c.ProcessMultipleFilesSeparately);
    DecimalAmount->setValue(c.OutputDecimals);
    UpdateProfileBox();
    {
        const QSignalBlocker block(ShowDates);
        TUIUtils::SetComboBox(ShowDates, s.ReadString(QStringLiteral("showdates"), QString()));
    }
    FOpenDialog.Filter = kOpenFilter;
    FOpenDialog.InitialDir = DownloadsFolder();
    QString p = s.ReadString(QStringLiteral("loadpath"), QString());
    if (!p.isEmpty()) {
        if (QFileInfo(p).isFile()) {
            FOpenDialog.InitialDir = rtl::ExtractFilePath(p);
            FOpenDialog.FileName = rtl::ExtractFileName(p);
        } else {
            p = rtl::ExtractFilePath(p);
            if (rtl::DirectoryExists(p))
                FOpenDialog.InitialDir = p;
        }
    }
    ckOpenAfterSave->setChecked(s.ReadBoolean(QStringLiteral("OpenAfterSave"), ckOpenAfterSave->isChecked()));
    TUIUtils::SetComboBox(cbInputEncoding, c.InputEncoding);
    RestoreBounds();
}

const TWindowBoundsKeys& TfmMain::BoundsKeys()
{
    static const TWindowBoundsKeys keys{QStringLiteral("formleft"), QStringLiteral("formtop"),
                                        QStringLiteral("formwidth"), QStringLiteral("formheight"),
                                        QStringLiteral("formmaximized")};
    return keys;
}

void TfmMain::RestoreBounds()
{
    // Bounds too small to use, or on no screen (a monitor that is gone),
    // put the window back at its design size, centred.
    if (TUIUtils::RestoreWindowBounds(this, AppStorage(), BoundsKeys(), QSize(kMinWidth, kMinHeight)))
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(kDesignWidth, kDesignHeight + menuBar()->sizeHint().height());
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TfmMain::CheckFormSize()
{
    int left = x(), top = y();
    if (left < 0 || top < 0)
        move(std::max(0, left), std::max(0, top));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        if (width() > s.width())
            resize(s.width(), height());
        if (height() > s.height())
            resize(width(), s.height());
    }
}

void TfmMain::ApplicationIdle()
{
    if (!FFirstTime)
        return;
    // A long file named on the command line would leave a window that has
    // not painted yet blank until it is read: the load waits (a second at
    // most) for the window to be on the screen, then lets it paint.
    if (FCommandLineLoadPending && isVisible() && windowHandle() && !windowHandle()->isExposed() &&
        FExposeWaits++ < 50) {
        QTimer::singleShot(20, this, [this] { ApplicationIdle(); });
        return;
    }
    FFirstTime = false;
    // The load paints the window, busy, before it reads (OnProgress).
    LoadCommandLineFiles();
    if (!FCloseRequested && !FClosed)
        Timer2->start();
}

void TfmMain::LoadCommandLineFiles()
{
    if (!FCommandLineLoadPending)
        return;
    FCommandLineLoadPending = false;
    QStringList files;
    for (const QString& f : std::exchange(FCommandLineFiles, QStringList()))
        if (QFileInfo::exists(f))  // a missing file is skipped quietly
            files.append(f);
    if (files.isEmpty())
        return;
    RunCommand([&] {
        ReadControls();
        LoadSelectedFiles(files);
    });
}

void TfmMain::Timer2Timer()
{
    Timer2->stop();
    if (FClosed)
        return;
    Timer1->start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!FConverter->commandlineactive && FShowStartNotice)
        ShowFirstTimeNotice();
    if (edFileName->text().isEmpty())
        btBrowseClick();
    mnLanguageClick();
}

void TfmMain::Timer1Timer()
{
    Timer1->stop();
    if (FClosed)
        return;
    TStorage& s = AppStorage();
    if (!s.ReadString(QStringLiteral("installed"), QString()).isEmpty())
        return;
    s.WriteString(QStringLiteral("installed"), QString::number(qint64(std::floor(rtl::Now()))));
    // Without a settings file that keeps "installed" the report would go
    // out at every start: then none is sent.
    QString unwritten;
    if (!s.ValueStored(QStringLiteral("installed")) || !s.Flush(unwritten))
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (SendInstallReport)
        SendInstallReport();
}

void TfmMain::ShowDatesChange()
{
    if (ShowDates->currentIndex() >= 0)
        TParsedTransactionView::SetViewDateFormat(ShowDates->currentText());
    UpdateTransactionsView();
}

void TfmMain::tsOutputChange()
{
    if (!FAppReady)
        return;
    ColumnWidthsSave();
    SetToContext();
    TParsedTransactionView::ClearHeader();
    PopulateGridColumns();
    ColumnWidthsRestore();
    // The end of the check refreshes the grid in its new columns.
    CheckIssues();
}

void TfmMain::OutputEncodingChange()
{
    if (!FAppReady)
        return;
    FConverter->OutputEncodingIndex = std::max(0, OutputEncoding->currentIndex());
    CheckIssues();
}

void TfmMain::ShowOutputEncoding()
{
    const QSignalBlocker block(OutputEncoding);
    OutputEncoding->setCurrentIndex(FConverter->OutputEncodingIndex);
}

void TfmMain::ShowOutputTab()
{
    const QSignalBlocker block(tsOutput);
    tsOutput->setCurrentIndex(FConverter->OutputTab);
}

void TfmMain::PopulateGridColumns()
{
    FColumnNames = TParsedTransactionView::Header();
    const int n = int(FColumnNames.size());
    const int rowColumn = TransactionColumnIndexes[crRow] == NoColumn ? 0 : TransactionColumnIndexes[crRow];
    const int selColumn = TransactionColumnIndexes[crSelected] == NoColumn ? -1 : TransactionColumnIndexes[crSelected];
    std::vector<bool> editable(static_cast<size_t>(n)), trailing(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The selection column is set by its check box, never through text.
        editable[size_t(i)] = i != rowColumn && i != selColumn && TParsedTransactionView::ColumnEditable(i);
        const TParsedColumnType type = GetColumnAttributes(FColumnNames[i]).columntype;
        trailing[size_t(i)] = type == pctInteger || type == pctCurrency;
    }
    GridModel->CellText = [selColumn](TParsedTransaction* T, int column) {
        return column == selColumn ? QString() : TParsedTransactionView::ColumnValueString(T, column);
    };
    GridModel->SetCellText = [](TParsedTransaction* T, int column, const QString& text, QString& message) {
        return TParsedTransactionView::SetColumnValueFromString(T, column, text, message);
    };
    GridModel->SetColumns(FColumnNames, rowColumn, editable, trailing);
    GridHeader->SetChecked(true);
    FWidths.assign(size_t(n), 0);
    const QFontMetrics fm = GridHeader->fontMetrics();
    for (int i = 0; i < n; ++i) {
        const TParsedColumnAttributes a = GetColumnAttributes(FColumnNames[i]);
        int w = int(std::lround(fm.height() * 5.0 / 8.0 * a.width));
        w = std::max(w, fm.horizontalAdvance(FColumnNames[i]) + 30);
        if (i == rowColumn)
            w += 24;  // room for the check box
        FWidths[size_t(i)] = w;
        gridT1->setColumnWidth(i, w);
    }
}

void TfmMain::SortByColumn(int column)
{
    if (Busy())
        return;
    ToggleSortColumn(column);
    FConverter->transactions.Sort(TransactionViewComparer());
    GridHeader->setSortIndicatorShown(true);
    GridHeader->setSortIndicator(column, TParsedTransactionView::SortDescending ? Qt::DescendingOrder
                                                                               : Qt::AscendingOrder);
    UpdateTransactionsView();
}

void TfmMain::ResetGridSort()
{
    ToggleSortColumn(-1);
    TParsedTransactionView::SortDescending = false;
    GridHeader->setSortIndicatorShown(false);
}

// ------------------------------------------------------------------ close

bool TfmMain::SaveSettings()
{
    ReadControls();
    TStorage& s = AppStorage();
    if (SaveRenamings)
        SaveRenamings();
    const QString file = edFileName->text();
    if (!file.isEmpty() && QFileInfo(file).isFile())
        s.WriteString(QStringLiteral("loadpath"), file);
    TUIUtils::SaveWindowBounds(this, s, BoundsKeys());
    s.WriteBoolean(QStringLiteral("OpenAfterSave"), ckOpenAfterSave->isChecked());
    FConverter->WriteSettings(s);
    FRenamings->WriteSettings(s);
    if (ShowDates->currentIndex() >= 0)
        s.WriteString(QStringLiteral("showdates"), ShowDates->currentText());
    QString error;
    if (!s.Flush(error)) {
        std::fprintf(stderr, "talvo: the settings could not be saved to %s: %s\n",
                     s.FileName().toLocal8Bit().constData(), error.toLocal8Bit().constData());
        return false;
    }
    return true;
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // A load in progress still fills the lists the window shows: the
    // window closes when it ends (OnWorkFinished).
    if (Busy()) {
        FCloseRequested = true;
        event->ignore();
        return;
    }
    FCloseRequested = false;
    RunCommand([this] { SaveSettings(); });
    FClosed = true;
    event->accept();
}
