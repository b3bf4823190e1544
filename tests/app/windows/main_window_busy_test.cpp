// The main window while it loads: the busy state shows before the first
// row, and what the user clicks, types or chooses meanwhile is refused at
// once, never carried out once the load has ended. Loads are held at a
// moment of their own (a hook), never timed.
#include "app/windows/support/WindowTestSupport.h"

#include "app/Converter.h"
#include "app/Translator.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "app/windows/TransactionsGrid.h"
#include "app/windows/talvo_fm_form_main.h"
#include "app/windows/talvo_fm_form_main_renamings.h"
#include "app/qt_print.h"
#include "app/support/StepAfterEveryPiece.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QWindow>

namespace {

QString TabText(TfmMain& w, QWidget* page)
{
    return w.tcMain->tabText(w.tcMain->indexOf(page));
}

// Input as the window system hands it over: queued, taken whenever the
// event loop next runs.
void PostKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers)
{
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

void PostClick(QWidget* on)
{
    const QPointF at = QRectF(on->rect()).center();
    const QPointF global = on->mapToGlobal(at);
    QCoreApplication::postEvent(
        on, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        on, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Runs what the event loop holds, without waiting for anything.
void TakePendingEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class MainWindowBusy : public WindowTest {
protected:
    // A shown, active window (shortcuts only reach an active window) past
    // its deferred start, whose notice and open dialog are counted here.
    std::unique_ptr<TfmMain> StartedWindow()
    {
        auto w = MakeWindow();
        w->show();
        w->activateWindow();
        RunDeferredStart(*w);
        EXPECT_TRUE(
            WaitFor([&] { return w->windowHandle()->isExposed() && QApplication::activeWindow() == w.get(); }));
        startNotices = notices;
        startOpenDialogs = Fake().OpenTitles.size();
        return w;
    }
    int startNotices = 0;
    qsizetype startOpenDialogs = 0;
};

TEST_F(MainWindowBusy, InputGivenDuringALoadIsIgnoredAndNotCarriedOutAfterwards)
{
    WriteFileBytes(Path("journal.csv"), LongJournal(20));
    auto w = StartedWindow();
    w->ckOpenAfterSave->setChecked(false);
    TConverter& c = w->Converter();
    // Were a Convert carried out, it would write here.
    const QString out = Path("out.iif");
    Fake().OpenAnswers.enqueue({Path("journal.csv")});
    Fake().SaveAnswers.enqueue(out);

    // Ctrl+O, Ctrl+S and clicks on Browse and Convert, given twice: while
    // the first row is read, and after the last one, during the journal
    // check, when the load takes no events any more until it ends.
    auto giveInput = [&] {
        PostKey(w.get(), Qt::Key_O, Qt::ControlModifier);
        PostKey(w.get(), Qt::Key_S, Qt::ControlModifier);
        PostClick(w->btBrowse);
        PostClick(w->btSave);
    };
    int given = 0;
    const auto rowLoaded = c.OnTransactionLoaded;
    c.OnTransactionLoaded = [&](TParsedTransaction* T) {
        if (c.transactions.Count() == 1) {
            ++given;
            giveInput();
        }
        rowLoaded(T);
    };
    const auto checked = c.OnIssuesChecked;
    c.OnIssuesChecked = [&](int count) {
        if (w->Busy()) {
            ++given;
            giveInput();
        }
        checked(count);
    };

    // The load itself starts from a Ctrl+O: the shortcut reaches the
    // window as the later ones would.
    PostKey(w.get(), Qt::Key_O, Qt::ControlModifier);
    TakePendingEvents();
    c.OnTransactionLoaded = rowLoaded;
    c.OnIssuesChecked = checked;
    TakePendingEvents();

    EXPECT_EQ(given, 2);
    EXPECT_FALSE(w->Busy());
    EXPECT_EQ(c.transactions.Count(), 40);
    EXPECT_EQ(Fake().OpenTitles.size(), startOpenDialogs + 1);
    EXPECT_TRUE(Fake().SaveProposals.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join("|").toStdString();
    // The window takes commands again.
    EXPECT_TRUE(w->btBrowse->isEnabled());
    EXPECT_TRUE(w->MenuItem6->isEnabled());
    w->MenuItem6->trigger();
    EXPECT_EQ(Fake().SaveProposals.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(out));
}

TEST_F(MainWindowBusy, TheBusyStateIsPaintedBeforeTheFirstRowIsRead)
{
    WriteFileBytes(Path("journal.csv"), LongJournal(20));
    auto w = StartedWindow();
    TConverter& c = w->Converter();
    // Paints of the greyed Browse while nothing is read yet.
    struct Paints : QObject {
        std::function<bool()> counts;
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && counts())
                ++Count;
            return false;
        }
    } paints;
    paints.counts = [&] { return w->Busy() && !w->btBrowse->isEnabled() && c.transactions.Count() == 0; };
    w->btBrowse->installEventFilter(&paints);
    QStringList seen;
    const auto progress = c.OnProgress;
    QString shot;
    c.OnProgress = [&](int count) {
        if (c.transactions.Count() == 0 && shot.isEmpty())
            shot = SaveScreenshot(w.get(), "main-window-busy-before-first-row");
        if (c.transactions.Count() == 0)
            seen.append(QString("%1 %2 %3")
                            .arg(TabText(*w, w->tsTransactions))
                            .arg(w->btBrowse->isEnabled() ? "Browse" : "no Browse")
                            .arg(w->MenuItem5->isEnabled() ? "Ctrl+O" : "no Ctrl+O"));
        progress(count);
    };
    int paintedBeforeFirstRow = -1;
    const auto rowLoaded = c.OnTransactionLoaded;
    c.OnTransactionLoaded = [&](TParsedTransaction* T) {
        if (paintedBeforeFirstRow < 0)
            paintedBeforeFirstRow = paints.Count;
        rowLoaded(T);
    };
    Fake().OpenAnswers.enqueue({Path("journal.csv")});
    w->btBrowse->click();
    c.OnProgress = progress;
    c.OnTransactionLoaded = rowLoaded;
    w->btBrowse->removeEventFilter(&paints);

    // From the load's first moment on, the file's reading included.
    ASSERT_GE(seen.size(), 3) << seen.join("|").toStdString();
    for (const QString& s : seen)
        EXPECT_EQ(s, QString("Transactions (0) no Browse no Ctrl+O"));
    EXPECT_GT(paintedBeforeFirstRow, 0);
    EXPECT_FALSE(shot.isEmpty());
    EXPECT_EQ(TabText(*w, w->tsTransactions), QString("Transactions (40)"));
    EXPECT_TRUE(w->btBrowse->isEnabled());
    EXPECT_TRUE(w->MenuItem5->isEnabled());
}

TEST_F(MainWindowBusy, EveryCommandGivenDuringALoadIsRefusedAtOnce)
{
    WriteFileBytes(home.path() + "/config/Brivent/CSV Mappings/Mine.csvmap",
                   "DATE=Date\nMEMO=Memo\nOUT=Debit\nIN=Credit\nACCOUNT=Account\nENTRY=Entry\nSPLITCOUNT=0\n"
                   "HASHEADER=1\nSTARTLINE=1\nFIELDSEPARATOR=,\n");
    WriteFileBytes(Path("journal.csv"), LongJournal(20));
    auto w = StartedWindow();
    TConverter& c = w->Converter();
    ASSERT_EQ(w->CSVMappings->count(), 2);
    const QString language = Translator().Language();
    QAction* otherLanguage = nullptr;
    for (QAction* a : w->mnLanguage->actions())
        if (!a->isChecked())
            otherLanguage = a;
    ASSERT_NE(otherLanguage, nullptr);
    Fake().Clipboard = "Entry,Date,Account,Debit\n1,01/01/2024,Cash,1.00\n";

    struct Command {
        const char* what;
        std::function<void()> give;
    };
    const Command commands[] = {
        {"File > Browse", [&] { w->MenuItem5->trigger(); }},
        {"File > Save", [&] { w->MenuItem6->trigger(); }},
        {"Browse", [&] { emit w->btBrowse->clicked(); }},
        {"Convert", [&] { emit w->btSave->clicked(); }},
        {"Paste", [&] { emit w->btPasteFromClipboard->clicked(); }},
        {"Review Mapping", [&] { emit w->btReviewMapping->clicked(); }},
        {"Apply", [&] { emit w->ApplyCSVInputSettings->clicked(); }},
        {"profile box", [&] { w->CSVMappings->setCurrentIndex(1); }},
        {"output tab", [&] { w->tsOutput->setCurrentIndex(1); }},
        {"sort", [&] { emit w->GridHeader->sectionClicked(2); }},
        {"header box", [&] { emit w->GridHeader->Toggled(false); }},
        {"Excel with IIF layout", [&] { w->miExcelToIIF->trigger(); }},
        {"Show Mapping Folder", [&] { w->ShowMappingFolder->trigger(); }},
        {"Save Renamings", [&] { w->mnSaveRenamings->trigger(); }},
        {"Save as renamings", [&] { emit w->Renamings().SaveAsRenamingProfile->clicked(); }},
        {"About", [&] { w->meAbout->trigger(); }},
        {"welcome note", [&] { w->mnWelcomeNote->trigger(); }},
        {"Online Help", [&] { w->MenuItem2->trigger(); }},
        {"Check for updates", [&] { w->mnCheckForUpdates->trigger(); }},
        {"language", [&] { otherLanguage->trigger(); }},
    };
    int given = 0;
    const auto rowLoaded = c.OnTransactionLoaded;
    c.OnTransactionLoaded = [&](TParsedTransaction* T) {
        if (c.transactions.Count() == 1) {
            for (const Command& command : commands) {
                SCOPED_TRACE(command.what);
                const qsizetype before = c.transactions.Count();
                command.give();
                EXPECT_TRUE(w->Busy());
                EXPECT_EQ(c.transactions.Count(), before);
                ++given;
            }
        }
        rowLoaded(T);
    };
    Fake().OpenAnswers.enqueue({Path("journal.csv")});
    w->btBrowse->click();
    c.OnTransactionLoaded = rowLoaded;
    TakePendingEvents();

    EXPECT_EQ(given, int(std::size(commands)));
    EXPECT_FALSE(w->Busy());
    // Nothing was asked, opened, shown or changed, then or since.
    EXPECT_EQ(Fake().OpenTitles.size(), startOpenDialogs + 1);
    EXPECT_TRUE(Fake().SaveProposals.isEmpty());
    EXPECT_TRUE(Fake().Prompts.isEmpty());
    EXPECT_TRUE(Fake().Opened.isEmpty());
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join("|").toStdString();
    EXPECT_EQ(abouts, 0);
    EXPECT_EQ(notices, startNotices);
    EXPECT_TRUE(w->mnCheckForUpdates->isEnabled());
    EXPECT_EQ(Translator().Language(), language);
    EXPECT_FALSE(otherLanguage->isChecked());
    EXPECT_EQ(w->CSVMappings->currentIndex(), 0);
    EXPECT_TRUE(c.ProfileName.isEmpty());
    EXPECT_EQ(w->tsOutput->currentIndex(), 0);
    EXPECT_EQ(c.OutputTab, 0);
    EXPECT_FALSE(w->GridHeader->isSortIndicatorShown());
    ASSERT_EQ(c.transactions.Count(), 40);
    EXPECT_EQ(w->GridModel->rowCount(), 40);
    for (TParsedTransaction* T : c.transactions)
        EXPECT_TRUE(T->Selected());
}

// Switching the output tab checks the journal as a load works: greyed,
// taking its turns along the check, and refusing what is clicked then (the
// tab clicked back, Browse); the Transactions caption stays as it was.
TEST_F(MainWindowBusy, TheOutputTabChecksTheJournalAsWorkAndRefusesClicksMeanwhile)
{
    const TStepAfterEveryPiece everyPiece;
    // More lines than one piece of work checks (kWorkPiece / kWorkPerLine);
    // for QBJ each lacks its account's number and its type.
    const int entries = 2600;
    WriteFileBytes(Path("journal.csv"), LongJournal(entries));
    auto w = StartedWindow();
    TConverter& c = w->Converter();
    Fake().OpenAnswers.enqueue({Path("journal.csv")});
    w->btBrowse->click();
    ASSERT_EQ(c.transactions.Count(), 2 * entries);
    ASSERT_EQ(w->tsOutput->currentIndex(), 0);
    ASSERT_EQ(TabText(*w, w->tsIssues), QString("Issues (0)"));
    const QString caption = TabText(*w, w->tsTransactions);
    ASSERT_EQ(caption, QString("Transactions (%1)").arg(2 * entries));

    QStringList seen;
    const auto progress = c.OnProgress;
    c.OnProgress = [&](int count) {
        seen.append(QString("%1 %2 %3")
                        .arg(c.Busy() ? "busy" : "idle")
                        .arg(w->btBrowse->isEnabled() ? "Browse" : "no Browse")
                        .arg(TabText(*w, w->tsTransactions)));
        if (seen.size() == 1) {
            w->tsOutput->setCurrentWidget(w->tsIIF);
            emit w->btBrowse->clicked();
        }
        progress(count);
    };
    w->tsOutput->setCurrentWidget(w->tsQBJ);
    c.OnProgress = progress;
    TakePendingEvents();

    ASSERT_FALSE(seen.isEmpty());
    for (const QString& s : seen)
        EXPECT_EQ(s, "busy no Browse " + caption);
    EXPECT_FALSE(w->Busy());
    EXPECT_TRUE(w->btBrowse->isEnabled());
    EXPECT_EQ(w->tsOutput->currentWidget(), w->tsQBJ);
    EXPECT_EQ(c.OutputTab, 1);
    EXPECT_EQ(CurrentConvertToContext, toQBJ);
    EXPECT_EQ(Fake().OpenTitles.size(), startOpenDialogs + 1);
    EXPECT_EQ(TabText(*w, w->tsIssues), QString("Issues (%1)").arg(2 * 2 * entries));
    EXPECT_EQ(w->meIssues->blockCount(), 2 * (TConverter::WindowLinesPerCheck + 1));
    EXPECT_EQ(TabText(*w, w->tsTransactions), caption);
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join("|").toStdString();
}

// A journal whose entries are not in order is sorted before it is
// checked: aside, while the window takes its turns. Its lines are fewer
// than one piece of work checks, so only the sort gives the check its
// steps. The Issues tab lists the lines in journal order, as the same check
// lists them when it runs without steps, the way the command line sorts.
TEST_F(MainWindowBusy, TheJournalCheckTakesItsTurnsWhileItSortsTheLines)
{
    const TStepAfterEveryPiece everyPiece;
    const int entries = 300;
    QByteArray csv = "Entry,Date,Account,Debit,Credit,Memo\n";
    for (int i = 0; i < entries; ++i) {
        const QByteArray entry = QByteArray::number((i * 7 + 3) % entries);
        csv += entry + ",01/15/2024,Checking,,10.00,m\n";
        csv += entry + ",01/15/2024,Sales,10.00,,m\n";
    }
    WriteFileBytes(Path("shuffled.csv"), csv);
    auto w = StartedWindow();
    TConverter& c = w->Converter();
    Fake().OpenAnswers.enqueue({Path("shuffled.csv")});
    w->btBrowse->click();
    ASSERT_EQ(c.transactions.Count(), 2 * entries);

    int steps = 0;
    const auto progress = c.OnProgress;
    c.OnProgress = [&](int count) {
        ++steps;
        EXPECT_EQ(c.BusyWork(), TBusyWork::Check);
        EXPECT_FALSE(w->btBrowse->isEnabled());
        progress(count);
    };
    w->tsOutput->setCurrentWidget(w->tsQBJ);
    c.OnProgress = progress;
    TakePendingEvents();
    EXPECT_GE(steps, 1);
    ASSERT_EQ(c.IssueCount, 2 * 2 * entries);
    const QStringList shown = c.IssueLines;
    EXPECT_EQ(w->meIssues->toPlainText(), shown.join(u'\n'));

    // Each line's two issues, the lines in the order of their entries.
    ASSERT_EQ(shown.size(), 2 * 2 * entries);
    int lastEntry = -1;
    for (qsizetype i = 0; i < shown.size(); i += 2) {
        const int row = shown[i].section(u' ', 1, 1).chopped(1).toInt();
        const int entry = c.transactions[row - 1]->Entry().toInt();
        EXPECT_GE(entry, lastEntry) << shown[i].toStdString();
        lastEntry = entry;
    }

    // The same check without a step sorts on this thread.
    c.OnProgress = nullptr;
    EXPECT_EQ(c.CheckForIssues(), 2 * 2 * entries);
    c.OnProgress = progress;
    EXPECT_EQ(c.IssueLines, shown);
}

}  // namespace
