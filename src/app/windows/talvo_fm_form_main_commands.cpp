// The main window's commands: the buttons, menu items and popup items that
// load, map, convert and change transactions.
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
#include <QScopedValueRollback>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

const QString kClipboard = QStringLiteral("clipboard");

}  // namespace

// ------------------------------------------------------------------ commands

void TfmMain::RunCommand(const std::function<void()>& command)
{
    // A click, key or menu command that comes while a load or conversion
    // runs (its progress processes events) is ignored, never kept for
    // later.
    if (Busy())
        return;
    QString failure;
    ++FCommandDepth;
    try {
        command();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
        if (failure.isEmpty())
            failure = QStringLiteral("The command stopped on an unexpected error.");
    } catch (...) {
        failure = QStringLiteral("The command stopped on an unexpected error.");
    }
    --FCommandDepth;
    if (failure.isNull())
        return;
    // Whatever the command left behind is shown as it is now.
    SetBusy(Busy());
    UpdateTransactionsView();
    ShowMessage(failure);
}

void TfmMain::ShowMessage(const QString& text)
{
    MesBox(text, 64);
}

void TfmMain::SetBusy(bool busy)
{
    centralWidget()->setEnabled(!busy);
    menuBar()->setEnabled(!busy);
    // Their shortcuts (Ctrl+O, Ctrl+S) too.
    MenuItem5->setEnabled(!busy);
    MenuItem6->setEnabled(!busy);
}

void TfmMain::OnCleared()
{
    // Only work clears the lines: the caption counts from 0 until it ends.
    ShowTransactionCount(0);
    meIssues->clear();
    ResetGridSort();
}

void TfmMain::OnWorkStarted(TBusyWork work)
{
    // Greyed and counting until the work ends; the converter lets the
    // window paint that before its first long step (OnProgress). The
    // journal check changes no line: the caption and the widths stay.
    SetBusy(true);
    if (work == TBusyWork::Check)
        return;
    ShowTransactionCount(FConverter->transactions.Count());
    AdjustColumnWidthsInit();
}

void TfmMain::OnWorkFinished(TBusyWork work)
{
    // What was clicked or typed since the last progress waits in the
    // queue: it is taken while the controls are still disabled and the
    // window still counts as busy, so that it is ignored rather than
    // carried out on the controls enabled again.
    if (isVisible()) {
        const QScopedValueRollback<bool> ending(FEndingWork, true);
        ProcessEventsWhileBusy();
    }
    SetBusy(false);
    ShowInputPanels();
    // The hidden "Reverse +/-" box shows whether the mapping reverses the
    // signs; the converter keeps the flag.
    CSVChangeAmountSign->setChecked(FConverter->CSVChangeAmountSign);
    if (FCloseRequested)
        QTimer::singleShot(0, this, [this] {
            if (FCloseRequested)
                close();
        });
    if (work != TBusyWork::Check) {
        AdjustColumnWidthsDone();
        ShowTransactionCount(FConverter->transactions.Count());
    }
    UpdateTransactionsView();
}

void TfmMain::ReadControls()
{
    TConverter& c = *FConverter;
    c.FileName = edFileName->text();
    c.InputEncoding = cbInputEncoding->currentText();
    c.InputDateFormat = CSVInputDateFormat->currentText();
    c.QIFInputDateFormat = QIFInputDateFormat->currentText();
    c.FieldSeparatorChoice = std::max(0, rgFieldSeparator->ItemIndex());
    c.OutputTab = tsOutput->currentIndex();
    c.OutputEncodingIndex = std::max(0, OutputEncoding->currentIndex());
    c.OutDecimalComma = rbOutComma->isChecked();
    c.ProcessMultipleFilesSeparately = ckProcessMultipleFilesSeparately->isChecked();
    c.OutputDecimals = DecimalAmount->value();
    c.IIFDateFormat = cbIIFDateFormat->currentText();
    c.QBJCompanyName = QBJCompanyName->text();
    c.QBJCompanyID = QBJCompanyID->text();
}

TFileDialogSetup TfmMain::OpenDialogSetup() const
{
    TFileDialogSetup d = FOpenDialog;
    const QString s = rtl::Trim(edFileName->text());
    if (!s.isEmpty()) {
        QString dir = rtl::Trim(rtl::ExtractFilePath(s));
        if (dir.isEmpty())
            dir = QDir::currentPath();
        d.InitialDir = rtl::DirectoryExists(dir) ? dir : DownloadsFolder();
        d.FileName = rtl::ExtractFileName(s);
    } else if (d.InitialDir.isEmpty()) {
        d.InitialDir = DownloadsFolder();
    }
    return d;
}

void TfmMain::LoadSelectedFiles(const QStringList& files)
{
    TConverter& c = *FConverter;
    c.LoadFiles(files);
    edFileName->setText(c.FileName);
}

void TfmMain::btBrowseClick()
{
    // A second Browse while files are loading is ignored before any
    // dialog opens.
    if (Busy())
        return;
    ReadControls();
    FOpenDialog = OpenDialogSetup();
    const QStringList files = UIServices().OpenFileNames(FOpenDialog.Title, FOpenDialog.InitialDir,
                                                         FOpenDialog.FileName, kOpenFilter, true);
    if (files.isEmpty()) {
        UpdateTransactionsView();
        return;
    }
    FOpenDialog.InitialDir = rtl::ExtractFilePath(files.last());
    LoadSelectedFiles(files);
}

void TfmMain::btPasteFromClipboardClick()
{
    if (Busy())
        return;
    ReadControls();
    const QString text = UIServices().ClipboardText();
    TConverter& c = *FConverter;
    c.ClearSourceView();
    c.LoadFileFromSource(text);
}

void TfmMain::ApplyCSVInputSettingsClick()
{
    if (Busy())
        return;
    ReadControls();
    TConverter& c = *FConverter;
    if (c.FileName.isEmpty() && c.LastLabel == kClipboard && c.SourceHasText) {
        // Pasted text has no file to read again: its lines are parsed
        // anew with the chosen field separator.
        SetSeparatorOverride(c.FieldSeparatorOverride());
        c.ReloadLoadedCSVFile();
        return;
    }
    if (c.FileType(c.FileName) == ftCSV)
        c.ReloadFile();
}

void TfmMain::CSVMappingsChange()
{
    if (Busy())
        return;
    ReadControls();
    const QString name = CSVMappings->currentIndex() > 0 ? CSVMappings->currentText() : QString();
    FConverter->SelectProfile(name);
}

void TfmMain::PDFSettingsApplyClick()
{
    if (Busy())
        return;
    ReadControls();
    if (FConverter->FileType(FConverter->FileName) == ftPDF)
        FConverter->ReloadFile();
}

void TfmMain::PDFLoadStopClick()
{
    FPDFStop = true;
}

void TfmMain::InitPDFProgress()
{
    paPDFProgress->setVisible(true);
    FPDFStop = false;
    PDFProgress->setValue(0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmMain::PDFParseCallback(int stage, const QString& stext, int progress, bool& cancel, TParsedTransaction* T)
{
    if (FPDFStop)
        cancel = true;
    if (!stext.isEmpty() && stext != laPDFProgress->text()) {
        laPDFProgress->setText(stext);
        PDFProgress->setValue(progress);
    }
    if (T)
        FConverter->LoadingProgress(stage, progress, T);
    ProcessEventsWhileBusy();
}

void TfmMain::btReviewMappingClick()
{
    if (Busy())
        return;
    ReadControls();
    TConverter& c = *FConverter;
    if (c.Source.IsEmpty() || !DoCSVMapping)
        return;
    QString profile = c.GetCurrentProfile();
    if (profile.isEmpty())
        profile = c.NextMappingName();
    TCSVConfig config = c.conf;
    if (!DoCSVMapping(c.Source.Lines(), FColumnNames, CurrentConvertToContext, CSVInputDateFormat->currentText(), config,
                      profile))
        return;
    c.ApplyReviewedMapping(config, profile);
    UpdateProfileBox();
}

void TfmMain::btSaveClick()
{
    if (Busy())
        return;
    ReadControls();
    TConverter& c = *FConverter;
    // The Issues tab tells about the lines as they are now.
    CheckIssuesIfStale();
    const bool perFile = ckProcessMultipleFilesSeparately->isChecked();
    TTransactionRefs list;
    if (!c.PrepareConversion(list))
        return;
    const QString ext = ContextFileExtension(CurrentConvertToContext);
    QString name;
    if (perFile) {
        if (!ConfirmPerFileTargets(list))
            return;
    } else {
        const TFileDialogSetup d = SaveDialogSetup();
        const QString chosen = UIServices().SaveFileName(
            d.Title, rtl::IncludeTrailingPathDelimiter(d.InitialDir) + d.FileName, d.Filter);
        if (chosen.isEmpty())
            return;
        // The dialog asked about the name it showed; a name that only now
        // gets its extension is asked about here.
        name = rtl::ChangeFileExt(chosen, ext);
        if (name != chosen && QFileInfo::exists(name) &&
            !AskYesNo(name + QStringLiteral(" already exists.\r\nDo you want to replace it?")))
            return;
    }
    const bool ok = c.WriteConversion(name, list, perFile);
    if (ok && !perFile && ckOpenAfterSave->isChecked() && QFileInfo::exists(name))
        TFNCUI::OpenFile(name);
}

TFileDialogSetup TfmMain::SaveDialogSetup() const
{
    TConverter& c = *FConverter;
    TFileDialogSetup d;
    d.Title = FSaveDialogTitle;
    const QString ext = ContextFileExtension(CurrentConvertToContext);
    d.Filter = QStringLiteral("(*") + ext + u')';
    const QString file = rtl::Trim(edFileName->text());
    if (file.isEmpty()) {
        // Pasted text: named after its label, in the Downloads folder.
        d.InitialDir = DownloadsFolder();
        d.FileName = (c.LastLabel.isEmpty() ? kClipboard : c.LastLabel) + ext;
        return d;
    }
    d.InitialDir = rtl::ExtractFilePath(file);
    if (d.InitialDir.isEmpty() || !rtl::DirectoryExists(d.InitialDir))
        d.InitialDir = DownloadsFolder();
    const QString srcExt = rtl::ExtractFileExt(file);
    const QString suffix = rtl::AnsiUpperCase(srcExt) == rtl::AnsiUpperCase(ext) ? QStringLiteral("-new") : QString();
    d.FileName = rtl::ChangeFileExt(rtl::ExtractFileName(file), QString()) + suffix + ext;
    return d;
}

bool TfmMain::ConfirmPerFileTargets(const TTransactionRefs& list)
{
    TConverter& c = *FConverter;
    const QString ext = CurrentConvertToContext == toQBJ ? QStringLiteral(".QBJ") : QStringLiteral(".IIF");
    QSet<int> seen;
    QStringList existing;
    for (const TParsedTransaction* T : list) {
        const int index = T->ParsedFileIndex();
        if (seen.contains(index))
            continue;
        seen.insert(index);
        const QString label = c.parsedfiles.value(index);
        if (label.isEmpty() || label == kClipboard) {
            ShowMessage(QStringLiteral("Pasted text has no folder to write its file next to. Untick \"Process "
                                       "multiple files separately\" and choose where to save it."));
            return false;
        }
        const QString target = rtl::ChangeFileExt(QFileInfo(label).absoluteFilePath(), ext);
        if (QFileInfo::exists(target))
            existing.append(target);
    }
    if (existing.isEmpty())
        return true;
    return AskYesNo((existing.size() == 1 ? QStringLiteral("This file already exists:")
                                          : QStringLiteral("These files already exist:")) +
                    QStringLiteral("\r\n") + existing.join(QStringLiteral("\r\n")) +
                    QStringLiteral("\r\nDo you want to replace ") +
                    (existing.size() == 1 ? QStringLiteral("it?") : QStringLiteral("them?")));
}

void TfmMain::edYearChange()
{
    if (Busy())
        return;
    MarkLinesChanged();
    FConverter->AdjustYear(edYear->value());
}

void TfmMain::btChangeAmountSignClick()
{
    if (Busy())
        return;
    MarkLinesChanged();
    FConverter->ReverseAmountSign();
}

void TfmMain::btAddTransactionClick()
{
    TConverter& c = *FConverter;
    if (Busy() || c.transactions.IsEmpty())
        return;
    const QList<int> rows = SelectedRows();
    const int at = rows.isEmpty() ? c.transactions.Count() - 1 : rows.first();
    TParsedTransaction* src = c.transactions.Items(at);
    auto* T = new TParsedTransaction();
    T->SwitchAccount(src->Account());
    T->SetDate(src->Date());
    T->SetRow(c.transactions.Count() + 1);
    c.transactions.Insert(at + 1, T);
    MarkLinesChanged();
    UpdateTransactionsView();
}

void TfmMain::meAboutClick()
{
    if (ShowAboutForm)
        ShowAboutForm();
}

void TfmMain::ShowFirstTimeNotice()
{
    const bool again = ShowFirstNoticeForm ? ShowFirstNoticeForm() : true;
    AppStorage().WriteBoolean(QStringLiteral("showstartnotice"), again);
    QString unwritten;  // written again with the other settings at the close
    AppStorage().Flush(unwritten);
}

