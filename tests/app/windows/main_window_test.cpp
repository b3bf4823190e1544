// The main window, offscreen, with the scripted UI services: start-up,
// settings, loading, conversion and the faults that the window guards
// against.
#include "app/windows/support/WindowTestSupport.h"

#include "app/Converter.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "app/windows/RadioGroup.h"
#include "app/windows/talvo_fm_form_main.h"
#include "app/qt_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

// Collects the tab labels in index order, so comparing with a list checks both the names and their
// order; a tab hidden with setTabVisible still counts, which is why the hidden Renamings tab
// appears in the list below.
QStringList TabTexts(QTabWidget* t)
{
    QStringList l;
    for (int i = 0; i < t->count(); ++i)
        l.append(t->tabText(i));
    return l;
}

// Collects the item texts of a combo box in index order; an empty combo box gives an empty list.
QStringList Items(QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l.append(c->itemText(i));
    return l;
}

// Looks up the page's index in the main tab widget and returns that tab's label; a page not in
// tcMain gives index -1, for which Qt returns an empty label.
QString TabText(TfmMain& w, QWidget* page)
{
    return w.tcMain->tabText(w.tcMain->indexOf(page));
}

// Runs the command line on `args` under the test's HOME; the exit code.
int RunTalvo(const QString& home, const QStringList& args)
{
    // The child process starts from this process's environment, then changes only what the command
    // line's result could depend on.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME points at the test's folder so the command line finds the same files under home as the
    // window does.
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/cli-config");
    // A fixed locale keeps the written bytes from depending on the machine's locale, since they
    // are compared with the window's output.
    env.insert("LC_ALL", "C.UTF-8");
    // With these removed, the child inherits no display and no platform choice from the test run.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TALVO_EXE), args);
    // A process still running after 60000 ms gives -1, which fails the caller's check for exit
    // code 0 rather than hanging the test.
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitCode();
}

using MainWindow = WindowTest;

TEST_F(MainWindow, StartShowsTheLayoutAndCaption)
{
    // The title below shows "beta", the first line of this file with its spaces trimmed; the
    // second line does not appear in the title.
    WriteFileBytes(home.path() + "/resources/origin.txt", "  beta  \nsecond line\n");
    auto w = MakeWindow();
    EXPECT_EQ(w->windowTitle(), QString("Talvo (4.0.282-beta)"));

    // Main tabs in order; the renaming tab never shows.
    EXPECT_EQ(TabTexts(w->tcMain), (QStringList{"Transactions", "Source", "Issues (0)", "Settings", "Renamings"}));
    // The Renamings tab exists, so it has a label above, but is hidden.
    EXPECT_FALSE(w->tcMain->isTabVisible(w->tcMain->indexOf(w->tsRenamings)));
    EXPECT_EQ(w->tcMain->currentWidget(), w->tsTransactions);
    EXPECT_EQ(TabTexts(w->tsOutput), (QStringList{"IIF", "QBJ"}));
    EXPECT_EQ(w->tsOutput->currentWidget(), w->tsIIF);
    EXPECT_EQ(CurrentConvertToContext, toQBJIIF);

    // Nothing loaded: no input panel; the controls hidden for good stay so.
    w->show();
    EXPECT_FALSE(w->InputCSV->isVisible());
    EXPECT_FALSE(w->InputQIF->isVisible());
    EXPECT_FALSE(w->InputPDF->isVisible());
    EXPECT_FALSE(w->edYear->isVisible());
    EXPECT_FALSE(w->btAddTransaction->isVisible());
    EXPECT_FALSE(w->paOutputIIF->isVisibleTo(w->tsIIF));
    EXPECT_FALSE(w->CSVChangeAmountSign->isVisibleTo(w->InputCSV));

    // Item lists and initial values.
    EXPECT_EQ(Items(w->CSVInputDateFormat), (QStringList{"M/D/Y", "D/M/Y", "Y/M/D"}));
    EXPECT_EQ(Items(w->cbInputEncoding),
              (QStringList{"Auto", "Western (ANSI)", "UTF8", "Unicode", "Polish", "Hebrew", "Japanese"}));
    EXPECT_EQ(w->rgFieldSeparator->Items(),
              (QStringList{"Auto Detect", "Comma (,)", "Semicolon (;)", "Tab"}));
    EXPECT_EQ(w->rgFieldSeparator->ItemIndex(), 0);
    EXPECT_EQ(Items(w->OutputEncoding), (QStringList{"Western", "ASCII", "UTF8", "Polish", "Hebrew", "Japanese"}));
    EXPECT_EQ(Items(w->ShowDates),
              (QStringList{"MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD", "DD.MM.YYYY", "DD-MM-YYYY"}));
    EXPECT_EQ(Items(w->CSVMappings), QStringList{"[auto]"});
    EXPECT_EQ(w->cbIIFDateFormat->currentText(), QString("MM/DD/YY"));
    EXPECT_EQ(w->IIFTransactionType->currentText(), QString("GENERAL JOURNAL"));
    EXPECT_EQ(w->QBJCompanyName->text(), QString("Company 1"));
    EXPECT_TRUE(w->QBJCompanyID->text().isEmpty());
    EXPECT_TRUE(w->ckOpenAfterSave->isChecked());
    EXPECT_EQ(w->laAmountFormat->text(), QString("Decimals"));
    EXPECT_EQ(w->DecimalAmount->value(), 2);
    EXPECT_EQ(w->btSave->text(), QString("Convert"));
    // The year box runs from 1980 to five years past the current year.
    EXPECT_EQ(w->edYear->maximum(), rtl::CurrentYear() + 5);
    EXPECT_EQ(w->edYear->minimum(), 1980);
    w->tcMain->setCurrentWidget(w->tsSettings);
    SaveScreenshot(w.get(), "main-window-settings");
}

TEST_F(MainWindow, FirstStartShowsNoticeThenOpenDialogAndReportsOnce)
{
    {
        // The answer given to the start notice; storing it must switch the notice off for the next
        // start.
        noticeAnswer = false;
        auto w = MakeWindow();
        // The notice, the open dialog and the install report only happen once the deferred start
        // runs, not during construction.
        RunDeferredStart(*w);
        EXPECT_EQ(notices, 1);
        ASSERT_EQ(Fake().OpenTitles, QStringList{"Please select a bank file to convert"});
        EXPECT_EQ(Fake().OpenFolders.value(0), Downloads());
        // The install report is counted asynchronously, so the test waits up to 3000 ms for it
        // instead of checking at once.
        EXPECT_TRUE(WaitFor([&] { return installReports == 1; }, 3000));
        EXPECT_FALSE(AppStorage().ReadString("installed", QString()).isEmpty());
        // The notice's answer is stored at once.
        EXPECT_TRUE(ReadFileBytes(SettingsFile()).contains("showstartnotice=0"));
        w->close();
    }
    // Runs between the two windows, so the second window starts after the first window's storage
    // has been freed.
    FreeStorages();
    {
        auto w = MakeWindow();
        RunDeferredStart(*w);
        // Gives the second window 1200 ms in which a second notice or report would have come, so
        // the counts below show that none did.
        Pump(1200);
        EXPECT_EQ(notices, 1);  // switched off by the first answer
        EXPECT_EQ(installReports, 1);  // sent once per settings file
        // The open dialog itself is shown at every start: once per window, two in all.
        EXPECT_EQ(Fake().OpenTitles.size(), 2);
    }
}

TEST_F(MainWindow, FilesOnTheCommandLineAreLoadedWithoutNoticeOrDialog)
{
    QFile::copy(AppData("journal.csv"), Path("a.csv"));
    // Without the output switch the last file is no output name: nothing
    // is written to it.
    WriteFileBytes(Path("keep.iif"), "keep");
    // Three arguments: a file that loads, a file that does not exist, and a file that must stay
    // untouched.
    auto w = MakeWindow({Path("a.csv"), Path("missing.csv"), Path("keep.iif")});
    // The command-line files are handled by the deferred start, not by construction.
    EXPECT_FALSE(w->CommandLineDone());
    RunDeferredStart(*w);
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(Fake().OpenTitles.isEmpty());
    EXPECT_TRUE(Fake().Boxes.isEmpty());
    // Only a.csv contributes transactions (6); the missing file adds none and brings no
    // information box.
    EXPECT_EQ(w->Converter().transactions.Count(), 6);
    // The file-name box shows the last argument, yet the file keeps its bytes because nothing is
    // written without the output switch.
    EXPECT_EQ(w->edFileName->text(), Path("keep.iif"));
    EXPECT_EQ(ReadFileBytes(Path("keep.iif")), QByteArray("keep"));
}

// A file whose lines no mapped column filled: the Issues tab says so on
// its first line, as the command line does, above the lines' own issues.
TEST_F(MainWindow, IssuesTabSaysWhenNoMappedColumnFilledTheLines)
{
    // The header names neither a date, an account nor an amount column, so no mapped column fills
    // either data line: hence "2 of 2" below.
    WriteFileBytes(Path("notes.csv"), "Memo,Comment\r\nfirst,x\r\nsecond,y\r\n");
    auto w = MakeWindow({Path("notes.csv")});
    w->show();
    RunDeferredStart(*w);
    ASSERT_EQ(w->Converter().transactions.Count(), 2);
    const QStringList lines = w->meIssues->toPlainText().split(u'\n');
    EXPECT_EQ(lines.value(0), "Warning - 2 of 2 lines have no date, no account and no amount: no mapped column "
                              "filled them. Check the column mapping.");
    // Then the file's own warning (no date column), as the command line prints it.
    EXPECT_TRUE(lines.value(1).startsWith("Warning - notes.csv: no column is mapped to the date, so every line is "
                                          "dated today, "))
        << lines.value(1).toStdString();
    EXPECT_TRUE(lines.value(2).contains("Account Name is missing")) << lines.value(2).toStdString();
    // The Issues tab's label carries the converter's issue count in parentheses.
    EXPECT_EQ(TabText(*w, w->tsIssues), QString("Issues (%1)").arg(w->Converter().IssueCount));
    w->tcMain->setCurrentWidget(w->tsIssues);
    w->resize(1000, 640);
    SaveScreenshot(w.get(), "main-window-unfilled-issues");
}

TEST_F(MainWindow, BrowseOfTwoFilesAccumulatesAndShowsIssuesAndSource)
{
    QFile::copy(AppData("journal.csv"), Path("a.csv"));
    QFile::copy(WindowData("unbalanced.csv"), Path("b.csv"));
    auto w = MakeWindow();
    w->show();
    // The answer is queued before the deferred start, so the start's own open dialog returns both
    // files at once.
    Fake().OpenAnswers.enqueue({Path("a.csv"), Path("b.csv")});
    RunDeferredStart(*w);
    ASSERT_EQ(Fake().OpenTitles.size(), 1);
    // 8 transactions: 6 from journal.csv plus those of unbalanced.csv, kept together rather than
    // replaced.
    EXPECT_EQ(w->Converter().transactions.Count(), 8);
    EXPECT_EQ(TabText(*w, w->tsTransactions), QString("Transactions (8)"));
    EXPECT_EQ(w->edFileName->text(), Path("b.csv"));
    EXPECT_TRUE(w->InputCSV->isVisible());
    EXPECT_FALSE(w->InputPDF->isVisible());
    // The journal check runs over both files: the second is unbalanced.
    EXPECT_EQ(TabText(*w, w->tsIssues), QString("Issues (%1)").arg(w->Converter().IssueCount));
    EXPECT_GT(w->Converter().IssueCount, 0);
    EXPECT_EQ(w->meIssues->toPlainText(), w->Converter().IssueLines.join("\n"));
    EXPECT_FALSE(w->meIssues->toPlainText().isEmpty());
    // The source view shows the last file's lines.
    EXPECT_EQ(w->meSource->model()->rowCount(), 3);
    EXPECT_EQ(w->meSource->model()->index(0, 0).data().toString(),
              QString("Entry,Date,Account,Debit,Credit,Memo,Name,Class"));
    EXPECT_TRUE(Fake().Boxes.isEmpty());
    w->resize(1000, 640);
    SaveScreenshot(w.get(), "main-window-loaded");

    // A cancelled Browse keeps what is loaded.
    w->btBrowse->click();
    EXPECT_EQ(w->Converter().transactions.Count(), 8);
    // The next Browse starts in the folder of the current file.
    EXPECT_EQ(Fake().OpenFolders.value(1), home.path() + "/");
}

TEST_F(MainWindow, PasteParsesTheClipboardAndApplyReparsesIt)
{
    auto w = MakeWindow();
    Fake().Clipboard = QString::fromUtf8(ReadFileBytes(AppData("journal.csv")));
    w->btPasteFromClipboard->click();
    EXPECT_EQ(w->Converter().transactions.Count(), 6);
    EXPECT_TRUE(w->edFileName->text().isEmpty());
    // The label "clipboard" stands in for a file name and later becomes the proposed output name.
    EXPECT_EQ(w->Converter().LastLabel, QString("clipboard"));

    // Apply with no file name: the pasted lines are parsed again, not
    // cleared.
    w->ApplyCSVInputSettings->click();
    EXPECT_EQ(w->Converter().transactions.Count(), 6);

    // The proposed output name is the label in the Downloads folder.
    const TFileDialogSetup d = w->SaveDialogSetup();
    EXPECT_EQ(d.InitialDir, Downloads());
    EXPECT_EQ(d.FileName, QString("clipboard.iif"));
    w->btSave->click();
    EXPECT_EQ(Fake().SaveProposals, QStringList{Downloads() + "clipboard.iif"});
}

TEST_F(MainWindow, ProfileBoxListsProfilesAndReparsesOnChange)
{
    const QString folder = home.path() + "/config/Brivent/CSV Mappings/";
    // The profile swaps name and memo; a guess never does that.
    WriteFileBytes(folder + "Mine.csvmap", "\xEF\xBB\xBF"
                                           "DATE=Date\nMEMO=Name\nNAME=Memo\nOUT=Debit\nIN=Credit\nACCOUNT=Account\n"
                                           "ENTRY=Entry\nSPLITCOUNT=0\nHASHEADER=1\nSTARTLINE=1\nFIELDSEPARATOR=,\n");
    // The stored profile name selects that profile at start, so the box shows "Mine" before
    // anything is loaded.
    WriteSettings({"CurrentProfile=Mine"});
    auto w = MakeWindow();
    EXPECT_EQ(Items(w->CSVMappings), (QStringList{"[auto]", "Mine"}));
    EXPECT_EQ(w->CSVMappings->currentText(), QString("Mine"));

    Fake().Clipboard = QString::fromUtf8(ReadFileBytes(AppData("journal.csv")));
    // Back to "[auto]" first, so the paste is parsed with a guessed mapping and the memo comes
    // from the Memo column.
    w->CSVMappings->setCurrentIndex(0);
    w->btPasteFromClipboard->click();
    EXPECT_EQ(w->Converter().transactions.Count(), 6);
    // Picking the profile re-parses the pasted lines with it.
    w->CSVMappings->setCurrentIndex(1);
    EXPECT_EQ(w->Converter().ProfileName, QString("Mine"));
    ASSERT_EQ(w->Converter().transactions.Count(), 6);
    // With the profile the memo comes from the Name column, since the profile maps MEMO to Name;
    // going back to "[auto]" restores the guessed memo.
    EXPECT_EQ(w->Converter().transactions[0]->Memo(), QString("VENDOR/Acme Ltd"));
    w->CSVMappings->setCurrentIndex(0);
    ASSERT_EQ(w->Converter().transactions.Count(), 6);
    EXPECT_EQ(w->Converter().transactions[0]->Memo(), QString("Office supplies"));
    w->close();
    // With "[auto]" selected at close, the settings file gets no CurrentProfile key at all.
    EXPECT_FALSE(ReadFileBytes(SettingsFile()).contains("CurrentProfile"));
}

TEST_F(MainWindow, ReviewMappingStoresTheProfileAndReparses)
{
    QFile::copy(AppData("journal.csv"), Path("journal.csv"));
    auto w = MakeWindow({Path("journal.csv")});
    ASSERT_EQ(w->Converter().transactions[0]->Memo(), QString("Office supplies"));
    QStringList seenLines, seenColumns;
    QString seenProfile;
    // Stands in for the mapping dialog: it records what it is given and swaps the memo and name
    // fields as a user's edit would; returning true accepts the change.
    w->DoCSVMapping = [&](const QStringList& lines, const QStringList& columns, TConvertToContext, const QString&,
                          TCSVConfig& config, QString& profile) {
        seenLines = lines;
        seenColumns = columns;
        seenProfile = profile;
        std::swap(config.MemoField, config.NameField);
        return true;
    };
    w->btReviewMapping->click();
    // Seven lines: the header and the six data lines of journal.csv.
    EXPECT_EQ(seenLines.size(), 7);
    EXPECT_EQ(seenColumns.value(0), QString("Row #"));
    // With no profile chosen, the mapping is offered under the name "Mapping1", which then becomes
    // the current profile and is written as a .csvmap file.
    EXPECT_EQ(seenProfile, QString("Mapping1"));
    EXPECT_EQ(w->CSVMappings->currentText(), QString("Mapping1"));
    ASSERT_EQ(w->Converter().transactions.Count(), 6);
    EXPECT_EQ(w->Converter().transactions[0]->Memo(), QString("VENDOR/Acme Ltd"));
    EXPECT_TRUE(QFile::exists(home.path() + "/config/Brivent/CSV Mappings/Mapping1.csvmap"));

    // Cancelled: nothing changes.
    w->DoCSVMapping = [](const QStringList&, const QStringList&, TConvertToContext, const QString&, TCSVConfig&,
                         QString&) { return false; };
    w->btReviewMapping->click();
    EXPECT_EQ(w->Converter().transactions[0]->Memo(), QString("VENDOR/Acme Ltd"));
}

TEST_F(MainWindow, ConvertToIifWritesTheSameBytesAsTheCommandLine)
{
    QFile::copy(AppData("journal.csv"), Path("journal.csv"));
    auto w = MakeWindow({Path("journal.csv")});
    ASSERT_EQ(w->Converter().transactions.Count(), 6);
    const TFileDialogSetup d = w->SaveDialogSetup();
    EXPECT_EQ(d.FileName, QString("journal.iif"));
    // The user confirms a different name than the proposed one; the proposal is still recorded as
    // journal.iif.
    Fake().SaveAnswers.enqueue(Path("window.iif"));
    w->btSave->click();
    ASSERT_EQ(Fake().SaveProposals, QStringList{Path("journal.iif")});
    // The command line converts the same source with the output switch; both outputs must match
    // byte for byte.
    ASSERT_EQ(RunTalvo(home.path(), {"/OUTPUT", Path("journal.csv"), Path("cli.iif")}), 0);
    EXPECT_EQ(ReadFileBytes(Path("window.iif")), ReadFileBytes(Path("cli.iif")));
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join("|").toStdString();
    // "Open after save" opens the written file.
    ASSERT_EQ(Fake().Opened.size(), 1);
    EXPECT_EQ(Fake().Opened[0].Target, Path("window.iif"));
    EXPECT_FALSE(Fake().Opened[0].IsAddress);

    // A source with the output's extension gets "-new".
    QFile::copy(Path("window.iif"), Path("src.iif"));
    w->edFileName->setText(Path("src.iif"));
    // The proposed name would otherwise be the source itself; "-new" is put before the extension.
    EXPECT_EQ(w->SaveDialogSetup().FileName, QString("src-new.iif"));
}

TEST_F(MainWindow, QbjIsRefusedForAnUnbalancedJournal)
{
    QFile::copy(WindowData("unbalanced.csv"), Path("u.csv"));
    auto w = MakeWindow({Path("u.csv")});
    w->tsOutput->setCurrentWidget(w->tsQBJ);
    EXPECT_EQ(CurrentConvertToContext, toQBJ);
    Fake().SaveAnswers.enqueue(Path("u.qbj"));
    w->btSave->click();
    // The refusal comes before any save dialog, so no name is proposed and no QBJ file is made.
    EXPECT_EQ(Fake().BoxTexts(), QStringList{"The file is not ready for conversion.\r\n"
                                             "Please check the issues tab, adjust the file and load it again."});
    EXPECT_TRUE(Fake().SaveProposals.isEmpty());
    EXPECT_FALSE(QFile::exists(Path("u.qbj")));
    // The IIF tab has no such check.
    w->tsOutput->setCurrentWidget(w->tsIIF);
    Fake().SaveAnswers.enqueue(Path("u.iif"));
    // Unchecked so that this save opens nothing.
    w->ckOpenAfterSave->setChecked(false);
    w->btSave->click();
    EXPECT_TRUE(QFile::exists(Path("u.iif")));
}

TEST_F(MainWindow, PerFileModeWritesNextToEachSourceAndAsksOnce)
{
    QDir().mkpath(Path("one"));
    QDir().mkpath(Path("two"));
    QFile::copy(AppData("journal.csv"), Path("one/a.csv"));
    QFile::copy(AppData("journal.csv"), Path("two/b.csv"));
    auto w = MakeWindow();
    w->ckProcessMultipleFilesSeparately->setChecked(true);
    Fake().OpenAnswers.enqueue({Path("one/a.csv"), Path("two/b.csv")});
    w->btBrowse->click();
    // 12 transactions: six from each file, kept apart for separate output.
    ASSERT_EQ(w->Converter().transactions.Count(), 12);

    w->btSave->click();
    // In per-file mode no save dialog is shown; each output goes beside its source, and the box
    // below says so.
    EXPECT_TRUE(Fake().SaveProposals.isEmpty());
    EXPECT_EQ(Fake().BoxTexts(), QStringList{"Converted files are created in the same directory as original files."});
    EXPECT_TRUE(Fake().Opened.isEmpty());
    // Each output takes the source's name with the extension .IIF in capitals; both sources have
    // the same content, so both outputs match.
    const QByteArray a = ReadFileBytes(Path("one/a.IIF"));
    EXPECT_TRUE(a.startsWith("!TRNS"));
    EXPECT_EQ(ReadFileBytes(Path("two/b.IIF")), a);

    // Both targets exist now: one question for both; No writes nothing.
    WriteFileBytes(Path("one/a.IIF"), "keep");
    Fake().Boxes.clear();
    Fake().BoxAnswers.enqueue(mrNo);
    w->btSave->click();
    ASSERT_EQ(Fake().Boxes.size(), 1);
    EXPECT_TRUE(Fake().Boxes[0].Confirmation);
    EXPECT_TRUE(Fake().Boxes[0].Text.contains(Path("one/a.IIF")));
    EXPECT_TRUE(Fake().Boxes[0].Text.contains(Path("two/b.IIF")));
    EXPECT_EQ(ReadFileBytes(Path("one/a.IIF")), QByteArray("keep"));
    // Yes writes both.
    Fake().BoxAnswers.enqueue(mrYes);
    w->btSave->click();
    EXPECT_EQ(ReadFileBytes(Path("one/a.IIF")), a);

    // Pasted text has no folder: refused, nothing written anywhere.
    Fake().Clipboard = QString::fromUtf8(ReadFileBytes(AppData("journal.csv")));
    // Cleared so the pasted text has no file and therefore no folder to write beside.
    w->edFileName->clear();
    w->btPasteFromClipboard->click();
    Fake().Boxes.clear();
    w->btSave->click();
    ASSERT_EQ(Fake().Boxes.size(), 1);
    EXPECT_TRUE(Fake().Boxes[0].Text.contains("Process multiple files separately"));
    EXPECT_FALSE(QFile::exists(QDir::current().absoluteFilePath("clipboard.IIF")));
}

TEST_F(MainWindow, SaveDialogNameGetsItsExtensionAndIsConfirmedWhenItExists)
{
    QFile::copy(AppData("journal.csv"), Path("journal.csv"));
    auto w = MakeWindow({Path("journal.csv")});
    w->ckOpenAfterSave->setChecked(false);
    struct Case {
        const char* what;
        QString answer;      // the name confirmed in the dialog
        int boxAnswer;       // answer to an overwrite question (-1: none asked)
        bool written;
    };
    WriteFileBytes(Path("exists.iif"), "keep");
    const Case cases[] = {
        {"no extension, new file", Path("fresh"), -1, true},
        {"other extension is replaced", Path("other.csv"), -1, true},
        {"final name exists, No", Path("exists"), mrNo, false},
        {"final name exists, Yes", Path("exists"), mrYes, true},
        {"confirmed name itself: the dialog asked", Path("exists.iif"), -1, true},
    };
    for (const Case& c : cases) {
        // The name the window must write: the answer with its extension made .iif, e.g. "fresh"
        // becomes "fresh.iif" and "other.csv" becomes "other.iif".
        const QString target = rtl::ChangeFileExt(c.answer, ".iif");
        // Only the No case needs the target to hold "keep" first; the Yes case then finds the same
        // file still there.
        if (c.boxAnswer == mrNo)
            WriteFileBytes(target, "keep");
        Fake().Boxes.clear();
        Fake().SaveAnswers.enqueue(c.answer);
        // A box answer is queued only when an overwrite question is expected; the last case asks
        // none because the dialog itself confirmed the existing name.
        if (c.boxAnswer >= 0)
            Fake().BoxAnswers.enqueue(c.boxAnswer);
        w->btSave->click();
        EXPECT_EQ(Fake().Boxes.size(), c.boxAnswer >= 0 ? 1 : 0) << c.what;
        // A written IIF starts with "!TRNS"; after No the target still holds "keep".
        EXPECT_EQ(ReadFileBytes(target).startsWith("!TRNS"), c.written) << c.what;
        EXPECT_FALSE(QFile::exists(c.answer) && c.answer != target && !c.answer.endsWith(".csv")) << c.what;
    }
    EXPECT_FALSE(QFile::exists(Path("other.csv")));
}

TEST_F(MainWindow, SettingsAreReadAtStartAndWrittenAtClose)
{
    WriteSettings({"outputtab=1", "csvinputdateformat=D/M/Y", "outputencoding=UTF8", "outdecimalseparator=1",
                   "processmultiplefilesseparately=1", "outputdecimals=3", "showdates=YYYY-MM-DD",
                   "OpenAfterSave=0", "inputencodingcsv=Polish", "showstartnotice=0"});
    {
        auto w = MakeWindow();
        EXPECT_EQ(w->tsOutput->currentWidget(), w->tsQBJ);
        EXPECT_EQ(CurrentConvertToContext, toQBJ);
        EXPECT_EQ(w->CSVInputDateFormat->currentText(), QString("D/M/Y"));
        EXPECT_EQ(w->OutputEncoding->currentText(), QString("UTF8"));
        EXPECT_TRUE(w->rbOutComma->isChecked());
        EXPECT_TRUE(w->ckProcessMultipleFilesSeparately->isChecked());
        EXPECT_EQ(w->DecimalAmount->value(), 3);
        EXPECT_EQ(w->ShowDates->currentText(), QString("YYYY-MM-DD"));
        EXPECT_FALSE(w->ckOpenAfterSave->isChecked());
        EXPECT_EQ(w->cbInputEncoding->currentText(), QString("Polish"));
        // With "showstartnotice=0" stored, the deferred start shows no notice.
        RunDeferredStart(*w);
        EXPECT_EQ(notices, 0);

        w->tsOutput->setCurrentWidget(w->tsIIF);
        w->CSVInputDateFormat->setCurrentText("Y/M/D");
        w->rbOutDot->setChecked(true);
        w->ckProcessMultipleFilesSeparately->setChecked(false);
        w->DecimalAmount->setValue(4);
        w->ShowDates->setCurrentText("DD.MM.YYYY");
        w->ckOpenAfterSave->setChecked(true);
        w->cbInputEncoding->setCurrentText("UTF8");
        QFile::copy(AppData("journal.csv"), Path("j.csv"));
        w->edFileName->setText(Path("j.csv"));
        w->show();
        // Closing stores the changed controls; the file name box becomes "loadpath".
        w->close();
    }
    const QString ini = QString::fromUtf8(ReadFileBytes(SettingsFile()));
    for (const char* line : {"outputtab=0", "csvinputdateformat=Y/M/D", "outdecimalseparator=0",
                             "processmultiplefilesseparately=0", "outputdecimals=4", "showdates=DD.MM.YYYY",
                             "OpenAfterSave=1", "inputencodingcsv=UTF8", "formwidth=", "formheight=", "formleft=",
                             "formtop=", "formmaximized=0", "outputencoding=UTF8"})
        EXPECT_TRUE(ini.contains(QString::fromLatin1(line))) << line << "\n" << ini.toStdString();
    EXPECT_TRUE(ini.contains("loadpath=" + Path("j.csv")));
}

TEST_F(MainWindow, StoredBoundsOffScreenOrTooSmallAreCentredAtDesignSize)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QStringList keys;
        bool restored;
    };
    const Case cases[] = {
        {"usable bounds", {"formwidth=500", "formheight=400", "formleft=10", "formtop=20"}, true},
        {"off every screen", {"formwidth=500", "formheight=400", "formleft=-9000", "formtop=-9000"}, false},
        {"too small", {"formwidth=50", "formheight=30", "formleft=10", "formtop=20"}, false},
        {"no stored width", {"formheight=400"}, false},
    };
    for (const Case& c : cases) {
        // Frees the storage before each case, so each window starts from that case's settings
        // only.
        FreeStorages();
        WriteSettings(c.keys);
        auto w = MakeWindow();
        if (c.restored) {
            EXPECT_EQ(w->geometry().size(), QSize(500, 400)) << c.what;
            EXPECT_EQ(w->pos(), QPoint(10, 20)) << c.what;
        } else {
            // A refused bound falls back to a width of 876, or the screen's width if that is
            // narrower, placed at non-negative coordinates.
            EXPECT_EQ(w->width(), std::min(876, screen.width())) << c.what;
            EXPECT_GE(w->x(), 0) << c.what;
            EXPECT_GE(w->y(), 0) << c.what;
        }
    }
}

TEST_F(MainWindow, AFailedSettingsSaveIsWrittenToStandardError)
{
    auto w = MakeWindow();
    // The settings file's place is taken by a folder: the write fails.
    QFile::remove(SettingsFile());
    QDir().mkpath(SettingsFile() + "/x");
    testing::internal::CaptureStderr();
    w->show();
    w->close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("settings could not be saved"), std::string::npos) << err;
    EXPECT_NE(err.find("talvo.ini"), std::string::npos) << err;
    // The failure is reported on standard error only, with no information box.
    EXPECT_TRUE(Fake().Boxes.isEmpty());
}

TEST_F(MainWindow, CommandsRaisingAnErrorEndInAnInformationBox)
{
    auto w = MakeWindow();
    // An exception thrown by a command becomes an information box with its message, and the window
    // leaves its busy state with its controls enabled again.
    w->RunCommand([] { throw std::runtime_error("the disk went away"); });
    EXPECT_EQ(Fake().BoxTexts(), QStringList{"the disk went away"});
    EXPECT_FALSE(w->Busy());
    EXPECT_TRUE(w->centralWidget()->isEnabled());
}

TEST_F(MainWindow, WhileLoadingCommandsAreRefusedAndACloseWaitsForTheEnd)
{
    // 40000 entries give 80000 transactions, as checked below: enough for the load to last several
    // passes of the event loop.
    WriteFileBytes(Path("big.csv"), LongJournal(40000));
    auto w = MakeWindow();
    w->show();
    int seenBusy = 0, refusedClose = 0;
    // A zero-interval timer, owned by the window, fires on each pass of the event loop that the
    // load lets run.
    auto* probe = new QTimer(w.get());
    QObject::connect(probe, &QTimer::timeout, w.get(), [&] {
        // Acts only while busy, so each counted tick tries every command during the load.
        if (!w->Busy())
            return;
        ++seenBusy;
        EXPECT_FALSE(w->centralWidget()->isEnabled());
        EXPECT_FALSE(w->menuBar()->isEnabled());
        w->btBrowseClick();               // no second dialog
        w->btPasteFromClipboardClick();   // no paste into the lists being filled
        w->SortByColumn(0);
        w->SetAllSelected(false);
        w->btSaveClick();
        // A close while busy must be refused each time; the count of refusals equals the count of
        // busy ticks.
        if (!w->close())
            ++refusedClose;
    });
    probe->start(0);
    Fake().Clipboard = "Entry,Date\n1,01/01/2024\n";
    Fake().OpenAnswers.enqueue({Path("big.csv")});
    // Returns only when the load has ended, since the counts are checked right after.
    w->btBrowse->click();
    probe->stop();
    EXPECT_GT(seenBusy, 0);
    EXPECT_EQ(refusedClose, seenBusy);
    // The Browse and paste tried during the load had no effect: one open dialog, no save proposal,
    // the full count, and every transaction still selected despite SetAllSelected(false).
    EXPECT_EQ(Fake().OpenTitles.size(), 1);
    EXPECT_TRUE(Fake().SaveProposals.isEmpty());
    EXPECT_EQ(w->Converter().transactions.Count(), 80000);
    for (TParsedTransaction* T : w->Converter().transactions)
        ASSERT_TRUE(T->Selected());
    EXPECT_FALSE(w->Busy());
    EXPECT_TRUE(w->centralWidget()->isEnabled());
    // The close asked for during the load is carried out once it ended,
    // with the settings stored.
    EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }, 3000));
    EXPECT_TRUE(ReadFileBytes(SettingsFile()).contains(("loadpath=" + Path("big.csv")).toUtf8()));
}

}  // namespace
