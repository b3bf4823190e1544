// The main window as a user meets it: the input panel across re-parses,
// the stored place across restarts, files named on the command line, the
// Issues tab after edits, bad input, the desktop's opener, the Source
// view's copy, a close during a load and the keyboard.
#include "app/windows/support/WindowTestSupport.h"

#include "app/Converter.h"
#include "app/UIUtils.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "app/windows/TransactionsGrid.h"
#include "app/windows/UIUtils.h"
#include "app/windows/talvo_fm_form_main.h"
#include "app/qt_print.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <optional>

namespace {

using MainWindowUse = WindowTest;

QString TabText(TfmMain& w, QWidget* page)
{
    return w.tcMain->tabText(w.tcMain->indexOf(page));
}

QAction* PopupItem(TfmMain& w, const QString& text)
{
    for (QAction* a : w.PopupViewT->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void SelectRows(TfmMain& w, const QList<int>& rows)
{
    w.gridT1->clearSelection();
    for (int r : rows)
        w.gridT1->selectionModel()->select(w.GridModel->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// A profile that reverses the signs and swaps memo and name.
const QByteArray kReversingProfile = "\xEF\xBB\xBF"
                                     "DATE=Date\nMEMO=Name\nNAME=Memo\nOUT=Debit\nIN=Credit\nACCOUNT=Account\n"
                                     "ENTRY=Entry\nSPLITCOUNT=0\nHASHEADER=1\nSTARTLINE=1\nFIELDSEPARATOR=,\n"
                                     "CHANGEAMOUNTSIGN=1\n";

TEST_F(MainWindowUse, TheInputPanelStaysAfterEveryReparse)
{
    WriteFileBytes(home.path() + "/config/Brivent/CSV Mappings/Mine.csvmap", kReversingProfile);
    QFile::copy(AppData("journal.csv"), Path("journal.csv"));
    const QString clip = QString::fromUtf8(ReadFileBytes(AppData("journal.csv")));
    struct Case {
        const char* what;
        bool paste;
        std::function<void(TfmMain&)> reparse;
    };
    const Case cases[] = {
        {"profile chosen", false, [](TfmMain& w) { w.CSVMappings->setCurrentIndex(1); }},
        {"mapping reviewed", false,
         [](TfmMain& w) {
             w.DoCSVMapping = [](const QStringList&, const QStringList&, TConvertToContext, const QString&,
                                 TCSVConfig& config, QString& profile) {
                 std::swap(config.MemoField, config.NameField);
                 profile = "Reviewed";
                 return true;
             };
             w.btReviewMapping->click();
         }},
        {"apply after a paste", true, [](TfmMain& w) { w.ApplyCSVInputSettings->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = MakeWindow(c.paste ? QStringList() : QStringList{Path("journal.csv")});
        w->resize(1000, 640);
        w->show();
        if (c.paste) {
            Fake().Clipboard = clip;
            w->btPasteFromClipboard->click();
        }
        ASSERT_EQ(w->Converter().transactions.Count(), 6);
        ASSERT_TRUE(w->InputCSV->isVisible());
        c.reparse(*w);
        EXPECT_EQ(w->Converter().transactions.Count(), 6);
        EXPECT_TRUE(w->InputCSV->isVisible());
        EXPECT_TRUE(w->CSVInputDateFormat->isVisible());
        EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join("|").toStdString();
        if (c.what == cases[0].what) {
            // The profile reverses the signs: the hidden box shows it, and
            // a later command does not take it back from the box.
            EXPECT_TRUE(w->CSVChangeAmountSign->isChecked());
            EXPECT_TRUE(w->Converter().CSVChangeAmountSign);
            w->btBrowse->click();  // a command that reads the controls; cancelled
            EXPECT_TRUE(w->Converter().CSVChangeAmountSign);
            EXPECT_FALSE(w->CSVChangeAmountSign->isVisibleTo(w->InputCSV));
            EXPECT_FALSE(SaveScreenshot(w.get(), "main-window-after-profile-change").isEmpty());
        }
    }
}

TEST_F(MainWindowUse, StoredBoundsAreTheFramePlaceAndTheInsideSize)
{
    struct Case {
        const char* what;
        QRect frame, inner, normal;
        bool maximized;
        std::optional<QPoint> normalOffset;
        QRect stored;
    };
    const Case cases[] = {
        // A frame with a 4-pixel border and a 24-pixel title bar around
        // the inside at 104,124 (an offset seen before changes nothing).
        {"normal", QRect(100, 100, 508, 428), QRect(104, 124, 500, 400), QRect(104, 124, 500, 400), false,
         std::nullopt, QRect(100, 100, 500, 400)},
        {"normal, offset known", QRect(100, 100, 508, 428), QRect(104, 124, 500, 400), QRect(104, 124, 500, 400),
         false, QPoint(4, 24), QRect(100, 100, 500, 400)},
        // Maximised with the borders kept: the normal inside, moved back
        // by the same offset.
        {"maximised, same borders", QRect(0, 0, 1024, 768), QRect(4, 24, 1016, 740), QRect(64, 84, 500, 400), true,
         QPoint(4, 24), QRect(60, 60, 500, 400)},
        {"maximised, offset unknown", QRect(0, 0, 1024, 768), QRect(4, 24, 1016, 740), QRect(64, 84, 500, 400), true,
         std::nullopt, QRect(60, 60, 500, 400)},
        // The window manager drops the 1-pixel border of a maximised
        // window (title bar 19 high): its offset 0,19 would store 61,61
        // for a frame at 60,60, one pixel further at every such close.
        {"maximised, borders dropped", QRect(0, 0, 1280, 1024), QRect(0, 19, 1280, 1005), QRect(61, 80, 500, 400),
         true, QPoint(1, 20), QRect(60, 60, 500, 400)},
        // No normal place known: where it stands now.
        {"maximised, no normal place", QRect(0, 0, 1280, 1024), QRect(0, 19, 1280, 1005), QRect(), true,
         QPoint(1, 20), QRect(0, 0, 1280, 1005)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUIUtils::StoredBounds(c.frame, c.inner, c.normal, c.maximized, c.normalOffset), c.stored)
            << c.what;

    // Closed and opened again three times, the window stands where it
    // stood: the place stored is the one that moving puts back.
    WriteSettings({"formwidth=700", "formheight=450", "formleft=30", "formtop=70"});
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        FreeStorages();
        auto w = MakeWindow();
        w->show();
        ASSERT_TRUE(WaitFor([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
        EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(30, 70));
        EXPECT_EQ(w->size(), QSize(700, 450));
        // The inside stands below and right of the frame's corner.
        EXPECT_NE(w->geometry().topLeft(), QPoint(30, 70));
        w->close();
        const QString ini = QString::fromUtf8(ReadFileBytes(SettingsFile()));
        EXPECT_TRUE(ini.contains("formtop=70\n")) << ini.toStdString();
        EXPECT_TRUE(ini.contains("formleft=30\n")) << ini.toStdString();
    }
    // Closed maximised, it stores what a close of the restored window
    // would, however often.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        FreeStorages();
        auto w = MakeWindow();
        w->show();
        ASSERT_TRUE(WaitFor([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
        w->showMaximized();
        ASSERT_TRUE(WaitFor([&] { return w->isMaximized() && w->size() != QSize(700, 450); }));
        w->close();
        const QString ini = QString::fromUtf8(ReadFileBytes(SettingsFile()));
        for (const char* line : {"formleft=30\n", "formtop=70\n", "formwidth=700\n", "formheight=450\n",
                                 "formmaximized=1\n"})
            EXPECT_TRUE(ini.contains(line)) << line << ini.toStdString();
    }
}

TEST_F(MainWindowUse, CommandLineFilesLoadOnceTheWindowIsUp)
{
    WriteFileBytes(Path("big.csv"), LongJournal(30000));
    auto w = std::make_unique<TfmMain>(QStringList{Path("big.csv")});
    w->SendInstallReport = [] {};
    // Nothing is read while the window is made.
    EXPECT_TRUE(w->CommandLineLoadPending());
    EXPECT_EQ(w->Converter().transactions.Count(), 0);
    w->show();
    QStringList captions;
    int busyWhileVisible = 0;
    auto* probe = new QTimer(w.get());
    QObject::connect(probe, &QTimer::timeout, w.get(), [&] {
        if (!w->Busy())
            return;
        if (w->isVisible() && !w->centralWidget()->isEnabled())
            ++busyWhileVisible;
        captions.append(TabText(*w, w->tsTransactions));
    });
    probe->start(0);
    ASSERT_TRUE(WaitFor([&] { return !w->CommandLineLoadPending() && !w->Busy(); }, 60000));
    probe->stop();
    EXPECT_EQ(w->Converter().transactions.Count(), 60000);
    EXPECT_GT(busyWhileVisible, 0);
    // The caption counts while reading, as Browse's does.
    bool counting = false;
    for (const QString& c : captions)
        counting = counting || (c.startsWith("Transactions (") && c != "Transactions (60000)");
    EXPECT_TRUE(counting) << captions.join("|").toStdString();
    EXPECT_EQ(TabText(*w, w->tsTransactions), QString("Transactions (60000)"));
    EXPECT_EQ(w->edFileName->text(), Path("big.csv"));
    // The file-name box is filled: the open dialog does not open by itself.
    ASSERT_TRUE(WaitFor([&] { return w->Timer1->isActive(); }, 3000));
    EXPECT_TRUE(Fake().OpenTitles.isEmpty());
}

TEST_F(MainWindowUse, ARelativeCommandLineFileConvertsNextToItself)
{
    QDir().mkpath(Path("books"));
    QFile::copy(AppData("journal.csv"), Path("books/rel.csv"));
    const QString oldDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Path("books")));
    auto w = MakeWindow({"rel.csv"});
    ASSERT_TRUE(QDir::setCurrent(oldDir));
    ASSERT_EQ(w->Converter().transactions.Count(), 6);
    EXPECT_EQ(w->edFileName->text(), Path("books/rel.csv"));
    w->ckProcessMultipleFilesSeparately->setChecked(true);
    w->btSave->click();
    EXPECT_EQ(Fake().BoxTexts(), QStringList{"Converted files are created in the same directory as original files."});
    EXPECT_TRUE(ReadFileBytes(Path("books/rel.IIF")).startsWith("!TRNS"));
}

// The Issues tab tells the texts that the output encoding chosen cannot
// write, and checks again when another one is chosen.
TEST_F(MainWindowUse, TheIssuesTabTellsWhatTheOutputEncodingCannotWrite)
{
    {
        QFile f(Path("enc.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Entry,Date,Account,Debit,Credit,Memo\r\n1,03/01/2024,Bank,5.00,,caf\xC3\xA9 \xE4\xB8\xAD\r\n"
                "1,03/01/2024,Fees,,5.00,caf\xC3\xA9\r\n");
    }
    auto w = MakeWindow({Path("enc.csv")});
    ASSERT_EQ(w->Converter().transactions.Count(), 2);
    auto told = [&] { return w->Converter().IssueLines.filter("that the output encoding"); };
    const QString memo = QString::fromUtf8("Memo \"caf\xC3\xA9 \xE4\xB8\xAD\" holds characters");
    ASSERT_EQ(w->OutputEncoding->currentText(), "Western");
    ASSERT_EQ(told().size(), 1) << w->Converter().IssueLines.join("\n").toStdString();
    EXPECT_TRUE(told()[0].startsWith("Row 1: Warning - " + memo)) << told()[0].toStdString();
    EXPECT_TRUE(told()[0].contains("encoding Western cannot write"));
    const int withWestern = w->Converter().IssueCount;

    w->OutputEncoding->setCurrentText("UTF8");
    EXPECT_TRUE(told().isEmpty());
    EXPECT_EQ(w->Converter().IssueCount, withWestern - 1);
    EXPECT_EQ(w->meIssues->toPlainText(), w->Converter().IssueLines.join("\n"));

    w->OutputEncoding->setCurrentText("ASCII");
    EXPECT_EQ(told().size(), 2);  // the second memo's letter too
    EXPECT_TRUE(told().join("\n").contains("encoding ASCII cannot write"));
}

// The issues the Issues tab lists: one for each line, and for a line
// "... and n more lines with the same issue" the n it stands for. The
// summary of lines that no mapped column filled, above their own issues,
// sums them up and counts for none.
int IssuesListed(const QString& text)
{
    static const QRegularExpression more(QStringLiteral("^\\.\\.\\. and (\\d+) more lines with the same issue$"));
    int n = 0;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = more.match(line);
        if (m.hasMatch())
            n += m.captured(1).toInt();
        else if (!line.contains(QStringLiteral("no mapped column filled them")))
            ++n;
    }
    return n;
}

// Writes `path` with openpyxl: a journal whose account formula lost its
// reference, the formula's stored result set to the error #REF!, in a
// workbook that asks for its formulas to be calculated again when it opens.
void WriteBrokenReferenceWorkbook(const QString& path)
{
    const char* script = R"(
import re, sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Journal"
for row in (["Entry", "Date", "Account", "Debit", "Credit", "Memo"],
            [1, "01/15/2024", "=#REF!", 5, None, "a"], [1, "01/15/2024", "Fees", None, 5, "b"]):
    ws.append(row)
wb.calculation.fullCalcOnLoad = True
wb.save(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as z:
    parts = {n: z.read(n) for n in z.namelist()}
sheet = parts["xl/worksheets/sheet1.xml"].decode()
parts["xl/worksheets/sheet1.xml"] = re.sub(r'<c r="C2"[^>]*><f>#REF!</f>(<v\s*/>|<v></v>)?',
                                           '<c r="C2" t="e"><f>#REF!</f><v>#REF!</v>', sheet).encode()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items():
        z.writestr(n, b)
)";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
}

// "Issues (n)" counts what the tab lists: two lines of one row are two
// issues, and the lines of a check past those shown (a load's notes, the
// journal check's lines) count in their count line.
TEST_F(MainWindowUse, TheIssuesCaptionCountsWhatTheTabLists)
{
    const int shown = int(TConverter::WindowLinesPerCheck);
    WriteBrokenReferenceWorkbook(Path("ref.xlsx"));
    QByteArray leftOut = "Entry,Date,Account,Debit,Credit\r\n1,01/02/2024,Bank,3.00,\r\n"
                         "1,13/45/2024,Fees,2.00,abc\r\n";  // a date and a credit that do not read
    for (int i = 0; i < shown + 3; ++i)
        leftOut += "a note\r\n";
    WriteFileBytes(Path("left-out.csv"), leftOut);
    WriteFileBytes(Path("unfilled.csv"), "Memo,Comment\r\nfirst,x\r\nsecond,y\r\n");
    // For QBJ each of its 2 * (shown + 2) lines lacks its account's number
    // and its type.
    WriteFileBytes(Path("journal.csv"), LongJournal(shown + 2));
    struct Case {
        const char* file;
        int issues;  // -1: as many as are listed
        QString told;
        int lines = -1;  // the lines the tab holds; -1: not counted here
        bool qbj = false;  // the output tab switched to QBJ after the load
    };
    const Case cases[] = {
        {"ref.xlsx", -1, "cell C2 holds the error #REF!"},
        // The 1,003 notes, the row's two notes and the entry's balance.
        {"left-out.csv", shown + 3 + 2 + 1, "... and 3 more lines with the same issue", shown + 1 + 2 + 1},
        {"unfilled.csv", -1, "no mapped column filled them"},
        // Of each check the first lines and a line that counts the rest.
        {"journal.csv", 2 * 2 * (shown + 2), QString("... and %1 more lines with the same issue").arg(shown + 4),
         2 * (shown + 1), true},
    };
    for (const Case& c : cases) {
        auto w = MakeWindow({Path(c.file)});
        w->resize(1000, 640);
        w->show();
        if (c.qbj)
            w->tsOutput->setCurrentWidget(w->tsQBJ);
        w->tcMain->setCurrentWidget(w->tsIssues);
        const QString text = w->meIssues->toPlainText();
        ASSERT_TRUE(text.contains(c.told)) << c.file << "\n" << text.left(2000).toStdString();
        const int listed = IssuesListed(text);
        EXPECT_GE(listed, 1) << c.file;
        EXPECT_EQ(TabText(*w, w->tsIssues), QString("Issues (%1)").arg(c.issues < 0 ? listed : c.issues))
            << c.file << "\n" << text.left(2000).toStdString();
        EXPECT_EQ(listed, w->Converter().IssueCount) << c.file;
        if (c.lines >= 0) {
            EXPECT_EQ(w->meIssues->blockCount(), c.lines) << c.file;
        }
        if (QLatin1String(c.file) == QLatin1String("ref.xlsx")) {
            EXPECT_FALSE(SaveScreenshot(w.get(), "main-window-issues-broken-reference").isEmpty());
        }
    }
}

TEST_F(MainWindowUse, TheIssuesTabIsCheckedAgainAfterEditsAndPopupCommands)
{
    QFile::copy(WindowData("unbalanced.csv"), Path("u.csv"));
    auto w = MakeWindow({Path("u.csv")});
    w->resize(1000, 640);
    w->show();
    const int before = w->Converter().IssueCount;
    ASSERT_GT(before, 0);
    const QString unbalanced = w->meIssues->toPlainText();

    // The debit made equal to the credit: the entry balances.
    const int debit = int(w->GridModel->Columns().indexOf("Debit"));
    ASSERT_GE(debit, 0);
    ASSERT_TRUE(w->GridModel->setData(w->GridModel->index(1, debit), "100.00", Qt::EditRole));
    // Not checked until the tab is shown.
    EXPECT_EQ(w->meIssues->toPlainText(), unbalanced);
    w->tcMain->setCurrentWidget(w->tsIssues);
    EXPECT_LT(w->Converter().IssueCount, before);
    EXPECT_EQ(TabText(*w, w->tsIssues), QString("Issues (%1)").arg(w->Converter().IssueCount));
    EXPECT_EQ(w->meIssues->toPlainText(), w->Converter().IssueLines.join("\n"));
    EXPECT_NE(w->meIssues->toPlainText(), unbalanced);
    EXPECT_FALSE(SaveScreenshot(w.get(), "main-window-issues-refreshed").isEmpty());
    const int balanced = w->Converter().IssueCount;

    // A popup command on one line unbalances the entry again; Convert
    // checks before it writes.
    w->tcMain->setCurrentWidget(w->tsTransactions);
    SelectRows(*w, {1});
    ASSERT_NE(PopupItem(*w, "Change +/-"), nullptr);
    PopupItem(*w, "Change +/-")->trigger();
    w->ckOpenAfterSave->setChecked(false);
    Fake().SaveAnswers.enqueue(Path("u.iif"));
    w->btSave->click();
    EXPECT_GT(w->Converter().IssueCount, balanced);
    EXPECT_EQ(TabText(*w, w->tsIssues), QString("Issues (%1)").arg(w->Converter().IssueCount));
    // IIF is written as before.
    EXPECT_TRUE(ReadFileBytes(Path("u.iif")).startsWith("!TRNS"));
    w->tcMain->setCurrentWidget(w->tsIssues);
    EXPECT_EQ(w->meIssues->toPlainText(), w->Converter().IssueLines.join("\n"));
    EXPECT_FALSE(SaveScreenshot(w.get(), "main-window-issues-after-popup").isEmpty());

    // Unticking every line leaves nothing to tell.
    w->tcMain->setCurrentWidget(w->tsTransactions);
    w->SetAllSelected(false);
    w->tcMain->setCurrentWidget(w->tsIssues);
    EXPECT_EQ(TabText(*w, w->tsIssues), QString("Issues (0)"));
}

TEST_F(MainWindowUse, BadCommandLineInputIsToldAndAnEmptyJournalIsNotWritten)
{
    // A folder named like a journal: the command line's message.
    QDir().mkpath(Path("x.csv"));
    {
        auto w = MakeWindow({Path("x.csv")});
        EXPECT_EQ(Fake().BoxTexts(), QStringList{"Not a regular file: " + Path("x.csv")});
    }
    // An empty journal: Convert says so; no dialog, no file.
    Fake().Boxes.clear();
    WriteFileBytes(Path("empty.csv"), "");
    auto w = MakeWindow({Path("empty.csv"), Path("missing.csv")});
    EXPECT_TRUE(Fake().Boxes.isEmpty());  // a missing file is skipped quietly
    EXPECT_EQ(TabText(*w, w->tsTransactions), QString("Transactions (0)"));
    for (bool perFile : {false, true}) {
        Fake().Boxes.clear();
        w->ckProcessMultipleFilesSeparately->setChecked(perFile);
        Fake().SaveAnswers.enqueue(Path("empty.iif"));
        w->btSave->click();
        EXPECT_TRUE(Fake().SaveProposals.isEmpty());
        ASSERT_EQ(Fake().Boxes.size(), 1) << perFile;
        EXPECT_TRUE(Fake().Boxes[0].Text.contains("nothing was written")) << Fake().Boxes[0].Text.toStdString();
        Fake().SaveAnswers.clear();
    }
    EXPECT_FALSE(QFile::exists(Path("empty.iif")));
    EXPECT_FALSE(QFile::exists(Path("empty.IIF")));
}

TEST_F(MainWindowUse, WhatTheDesktopCannotOpenIsNamedInABox)
{
    QFile::copy(AppData("journal.csv"), Path("journal.csv"));
    auto w = MakeWindow({Path("journal.csv")});
    // Open after save.
    Fake().OpenResults.enqueue(false);
    Fake().SaveAnswers.enqueue(Path("out.iif"));
    w->btSave->click();
    ASSERT_EQ(Fake().Opened.size(), 1);
    EXPECT_EQ(Fake().BoxTexts(), QStringList{"The desktop could not open " + Path("out.iif") + "."});
    // The mapping folder and the help address.
    Fake().Boxes.clear();
    Fake().OpenResults.enqueue(false);
    Fake().OpenResults.enqueue(false);
    w->ShowMappingFolder->trigger();
    w->MenuItem2->trigger();
    ASSERT_EQ(Fake().Opened.size(), 3);
    EXPECT_EQ(Fake().BoxTexts(),
              (QStringList{"The desktop could not open " + Fake().Opened[1].Target + ".",
                           "The desktop could not open the address " + Fake().Opened[2].Target + "."}));
    // Opened: no box.
    Fake().Boxes.clear();
    w->ShowMappingFolder->trigger();
    EXPECT_TRUE(Fake().Boxes.isEmpty());
}

TEST_F(MainWindowUse, OpenDialogProposesTheLastFileAndSourceLinesCopy)
{
    QFile::copy(AppData("journal.csv"), Path("journal.csv"));
    WriteSettings({"loadpath=" + Path("journal.csv")});
    auto w = MakeWindow();
    Fake().OpenAnswers.enqueue({Path("journal.csv")});
    w->btBrowse->click();
    ASSERT_EQ(Fake().OpenFileNamesProposed, QStringList{"journal.csv"});
    EXPECT_EQ(Fake().OpenFolders.value(0), home.path() + "/");
    w->btBrowse->click();
    EXPECT_EQ(Fake().OpenFileNamesProposed.value(1), QString("journal.csv"));

    // Lines 3 and 1 of the Source view selected; the copy keeps their order.
    w->tcMain->setCurrentWidget(w->tsSource);
    auto* sel = w->meSource->selectionModel();
    sel->select(w->meSource->model()->index(2, 0), QItemSelectionModel::Select);
    sel->select(w->meSource->model()->index(0, 0), QItemSelectionModel::Select);
    auto* copy = w->meSource->findChild<QAction*>("acCopySource");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    copy->trigger();
    EXPECT_EQ(Fake().Clipboard, QString("Entry,Date,Account,Debit,Credit,Memo,Name,Class\n"
                                        "1,01/15/2024,Office Expense,100.00,,Office supplies,VENDOR/Acme Ltd,Admin"));
}

TEST_F(MainWindowUse, MenusHaveAcceleratorsAndTheUsualShortcuts)
{
    auto w = MakeWindow();
    QStringList titles;
    for (QAction* a : w->menuBar()->actions())
        titles.append(a->text());
    EXPECT_EQ(titles, (QStringList{"&File", "&Language", "&Help"}));
    for (QMenu* m : {w->mnFile, w->mnHelp})
        for (QAction* a : m->actions())
            EXPECT_TRUE(a->isSeparator() || a->text().contains('&')) << a->text().toStdString();
    EXPECT_EQ(w->MenuItem5->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(w->MenuItem6->shortcut(), QKeySequence(QKeySequence::Save));
    auto* quit = w->findChild<QAction*>("acQuit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
    w->show();
    quit->trigger();
    EXPECT_FALSE(w->isVisible());
    // Message boxes carry the program's name as the caption shows it.
    EXPECT_EQ(MesBoxTitle(), QString("Talvo"));
    EXPECT_TRUE(w->windowTitle().startsWith(MesBoxTitle() + " ("));
}

}  // namespace
