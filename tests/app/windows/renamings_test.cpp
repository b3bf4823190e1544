// The main window's renaming lists: the profile box, the five grids, "Save
// as...", "Save Renamings", the popup commands and what is kept across a
// restart.
#include "app/windows/support/WindowTestSupport.h"

#include "app/RenamingLists.h"
#include "app/StoredList.h"
#include "app/settings_helper.h"
#include "app/windows/talvo_fm_form_main.h"
#include "app/windows/talvo_fm_form_main_renamings.h"
#include "app/qt_print.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// Fixture for the renaming tests: it builds on WindowTest and adds helpers that read the profile
// box and the grid models, edit cells, queue prompt answers and run popup items by their text.
class RenamingsWindow : public WindowTest {
protected:
    // Profiles are .pcmap files in the "CSV Mappings" folder under the test's home directory,
    // named after the profile.
    QString Profile(const QString& name) const
    {
        return home.path() + "/config/Brivent/CSV Mappings/" + name + ".pcmap";
    }
    // The item texts of the combo box, in box order, so that whole lists can be compared at once.
    static QStringList Items(QComboBox* c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l.append(c->itemText(i));
        return l;
    }
    // Reads the cell through the model's data() with the default display role, so a missing index
    // gives an empty text.
    static QString Cell(TRenamingsPage& p, TRenamingList l, int row, int column)
    {
        return p.Model(l)->index(row, column).data().toString();
    }
    // Edits through the model as a grid would; the result is setData's own, so a refused edit
    // shows up as false.
    static bool Edit(TRenamingsPage& p, TRenamingList l, int row, int column, const QString& text)
    {
        return p.Model(l)->setData(p.Model(l)->index(row, column), text, Qt::EditRole);
    }
    // The answers of the next prompts (a null text cancels).
    void Prompt(const QStringList& answers)
    {
        // The queue is emptied first so that answers left over from an earlier step cannot shift
        // onto the wrong prompt.
        Fake().PromptAnswers.clear();
        for (const QString& a : answers)
            Fake().PromptAnswers.enqueue(a);
    }
    // Only the first action with exactly this text runs; a missing item fails the test without
    // stopping it.
    static void Popup(TfmMain& w, const QString& text)
    {
        for (QAction* a : w.PopupViewT->actions())
            if (a->text() == text) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no popup item " << text.toStdString();
    }
};

// The [main] counts give three payee entries and one category entry, and the first start copies
// them into a new "default" profile.
TEST_F(RenamingsWindow, FirstStartCreatesTheDefaultProfileFromTheSettingsFile)
{
    WriteFileBytes(SettingsFile(), "[main]\npayeemapping=3\ncategorymapping=1\n"
                                   "[main_payeemapping]\n0=walmart*=Walmart\n1=AMAZON=Amazon\n2=*WALMART=Walmart\n"
                                   "[main_categorymapping]\n0==\n");
    auto w = MakeWindow();
    TRenamingsPage& p = w->Renamings();
    // The renamings tab exists but is hidden; it is shown only further down, for the screenshot.
    EXPECT_FALSE(w->tcMain->isTabVisible(w->tcMain->indexOf(w->tsRenamings)));
    EXPECT_EQ(Items(p.RenamingProfiles), QStringList{"default"});
    EXPECT_EQ(p.SaveAsRenamingProfile->text(), QString("Save as..."));
    QStringList tabs;
    for (int i = 0; i < p.tcRenamings->count(); ++i)
        tabs.append(p.tcRenamings->tabText(i));
    EXPECT_EQ(tabs, (QStringList{"Name (Payee/r)", "Category", "Investment"}));
    // Each entry of RenamingListTable must have a table view, found by its object name, whose two
    // headers carry that entry's captions.
    for (const TRenamingListInfo& info : RenamingListTable) {
        QTableView* v = w->findChild<QTableView*>(QString::fromLatin1(info.ViewName));
        ASSERT_TRUE(v) << info.ViewName;
        EXPECT_EQ(v->model()->headerData(0, Qt::Horizontal).toString(), QString::fromLatin1(info.NameCaption));
        EXPECT_EQ(v->model()->headerData(1, Qt::Horizontal).toString(), QString::fromLatin1(info.ValueCaption));
    }
    // Sorted by name without stars and case; "=" gone; one blank row.
    ASSERT_EQ(p.Model(rlPayee)->rowCount(), 4);
    // Sorting drops the stars and ignores case, so "AMAZON", "walmart*" and "*WALMART" compare as
    // amazon, walmart and walmart; AMAZON comes first and the blank row is last (row 3 of 4).
    EXPECT_EQ(Cell(p, rlPayee, 0, 0), QString("AMAZON"));
    EXPECT_EQ(Cell(p, rlPayee, 0, 1), QString("Amazon"));
    EXPECT_EQ(Cell(p, rlPayee, 1, 0), QString("walmart*"));
    EXPECT_EQ(Cell(p, rlPayee, 3, 0), QString());
    // The category entry "=" has neither name nor value, so only the blank row is left.
    EXPECT_EQ(p.Model(rlCategory)->rowCount(), 1);
    EXPECT_EQ(p.Model(rlSecurityName)->rowCount(), 1);
    // The new profile on disk holds the three payee entries; lists the settings file lacks stay
    // empty.
    EXPECT_EQ(StoredList(Profile("default"), "payeemapping").size(), 3);
    EXPECT_TRUE(StoredList(Profile("default"), "investmentactionmapping").isEmpty());
    EXPECT_TRUE(Fake().Boxes.isEmpty());
    // The page is hidden in the window; its tab is shown for a look at it.
    const int tab = w->tcMain->indexOf(w->tsRenamings);
    w->tcMain->setTabVisible(tab, true);
    w->tcMain->setCurrentIndex(tab);
    // SaveScreenshot must give back a non-empty path.
    EXPECT_FALSE(SaveScreenshot(w.get(), "renamings-page").isEmpty());
    w->tcMain->setTabVisible(tab, false);
}

TEST_F(RenamingsWindow, GridEditsAreSavedAndTheTransactionsKeepTheirEdits)
{
    QFile::copy(AppData("journal.csv"), Path("j.csv"));
    auto w = MakeWindow({Path("j.csv")});
    TRenamingsPage& p = w->Renamings();
    // The copied journal.csv loads as six transactions.
    ASSERT_EQ(w->Converter().transactions.Count(), 6);

    // In an empty list row 0 is the blank last row; filling it adds a new blank row, which gives
    // two rows.
    ASSERT_TRUE(Edit(p, rlPayeeCategory, 0, 0, "ACME"));  // the last row
    EXPECT_EQ(p.Model(rlPayeeCategory)->rowCount(), 2);
    ASSERT_TRUE(Edit(p, rlPayeeCategory, 1, 0, "A"));
    ASSERT_TRUE(Edit(p, rlPayeeCategory, 1, 1, "B"));
    EXPECT_EQ(p.Model(rlPayeeCategory)->rowCount(), 3);
    ASSERT_TRUE(Edit(p, rlPayeeCategory, 1, 1, "C"));
    // Each edit is written to the profile at once, in row order; the earlier value "B" is replaced
    // by "C".
    EXPECT_EQ(StoredList(Profile("default"), "payeecategorymapping"), (QStringList{"ACME=", "A=C"}));
    // A change of the payee-category list marks the transactions view as needing a refresh.
    EXPECT_TRUE(p.Lists().PayeeCategoryViewDirty);

    // A memo edited in the transactions grid survives the refresh that
    // follows a change of the lists.
    QAbstractItemModel* grid = w->gridT1->model();
    // The memo column is found by its header text; if several matched, the last one would win.
    int memo = -1;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->headerData(c, Qt::Horizontal).toString() == "Memo")
            memo = c;
    ASSERT_GE(memo, 0);
    ASSERT_TRUE(grid->setData(grid->index(0, memo), "Edited", Qt::EditRole));
    // The refresh runs only when the transactions tab is shown again: on the source tab the flag
    // stays set, and coming back clears it.
    w->tcMain->setCurrentWidget(w->tsSource);
    EXPECT_TRUE(p.Lists().PayeeCategoryViewDirty);
    w->tcMain->setCurrentWidget(w->tsTransactions);
    EXPECT_FALSE(p.Lists().PayeeCategoryViewDirty);
    EXPECT_EQ(grid->index(0, memo).data().toString(), QString("Edited"));
    EXPECT_EQ(w->Converter().transactions[0]->Memo(), QString("Edited"));
    EXPECT_TRUE(Fake().Boxes.isEmpty());
}

TEST_F(RenamingsWindow, SaveAsAsksForANameRefusesBadOnesAndAsksBeforeReplacing)
{
    auto w = MakeWindow();
    TRenamingsPage& p = w->Renamings();
    Edit(p, rlPayee, 0, 0, "OLD");
    Edit(p, rlPayee, 0, 1, "New");
    // Saved now, so the test can show that "Save as" and the later edits leave the default profile
    // untouched.
    const QByteArray defaultBytes = ReadFileBytes(Profile("default"));

    Prompt({"Mine"});
    p.SaveAsRenamingProfile->click();
    EXPECT_EQ(Fake().Prompts, QStringList{"Profile name:"});
    EXPECT_EQ(StoredList(Profile("Mine"), "payeemapping"), QStringList{"OLD=New"});
    // The box lists the saved profile but not default.pcmap.
    EXPECT_EQ(Items(p.RenamingProfiles), QStringList{"Mine"});  // default.pcmap is not listed
    EXPECT_EQ(p.RenamingProfiles->currentText(), QString("Mine"));
    EXPECT_EQ(ReadFileBytes(Profile("default")), defaultBytes);
    // Once "Mine" is current, edits are written to Mine.pcmap only.
    Edit(p, rlCategory, 0, 0, "Food");
    EXPECT_EQ(StoredList(Profile("Mine"), "categorymapping"), QStringList{"Food="});
    EXPECT_EQ(ReadFileBytes(Profile("default")), defaultBytes);

    // Cancel does nothing; names outside the folder are refused with a
    // message and write nothing.
    const QStringList before = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The null text cancels without a box; "../x" and "a/b" each give one message box, which makes
    // two boxes in all.
    Prompt({QString(), "../x", "a/b"});
    for (int i = 0; i < 3; ++i)
        p.SaveAsRenamingProfile->click();
    ASSERT_EQ(Fake().Boxes.size(), 2);
    EXPECT_EQ(Fake().Boxes[0].Text, QString("The renaming profile name \"../x\" may not contain \"/\"."));
    EXPECT_TRUE(Fake().Boxes[1].Text.contains("\"a/b\" may not contain")) << Fake().Boxes[1].Text.toStdString();
    EXPECT_FALSE(Fake().Boxes[0].Confirmation);
    // A refused name creates nothing, neither in the home directory nor outside the profile
    // folder.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFile::exists(home.path() + "/config/Brivent/x.pcmap"));
    EXPECT_EQ(QDir(home.path() + "/config/Brivent/CSV Mappings").entryList(QDir::Files, QDir::Name),
              (QStringList{"Mine.pcmap", "default.pcmap"}));
    EXPECT_EQ(p.Lists().CurrentProfile(), QString("Mine"));

    // Saving over another profile asks; No keeps both files as they were.
    WriteFileBytes(Profile("Other"), "[main]\npayeemapping=1\n[main_payeemapping]\n0=X=Y\n");
    // Both files are read first, to prove that answering No rewrites neither of them.
    const QByteArray otherBytes = ReadFileBytes(Profile("Other"));
    const QByteArray mineBytes = ReadFileBytes(Profile("Mine"));
    Fake().Boxes.clear();
    Prompt({"Other"});
    // The box answer is queued before the click, so the replace confirmation gets No.
    Fake().BoxAnswers.enqueue(mrNo);
    p.SaveAsRenamingProfile->click();
    ASSERT_EQ(Fake().Boxes.size(), 1);
    EXPECT_TRUE(Fake().Boxes[0].Confirmation);
    EXPECT_TRUE(Fake().Boxes[0].Text.contains("\"Other\"")) << Fake().Boxes[0].Text.toStdString();
    EXPECT_EQ(ReadFileBytes(Profile("Other")), otherBytes);
    EXPECT_EQ(ReadFileBytes(Profile("Mine")), mineBytes);
    EXPECT_EQ(p.RenamingProfiles->currentText(), QString("Mine"));

    // With Yes, the current lists replace the file of "Other", and "Other" becomes the selected
    // profile.
    Prompt({"Other"});
    Fake().BoxAnswers.enqueue(mrYes);
    p.SaveAsRenamingProfile->click();
    EXPECT_EQ(StoredList(Profile("Other"), "payeemapping"), QStringList{"OLD=New"});
    EXPECT_EQ(p.RenamingProfiles->currentText(), QString("Other"));
    // Saving as the current profile asks nothing.
    Fake().Boxes.clear();
    // The name is the same as the current profile, so nothing is replaced and no confirmation is
    // asked.
    Prompt({"Other"});
    p.SaveAsRenamingProfile->click();
    EXPECT_TRUE(Fake().Boxes.isEmpty());

    // Choosing a profile in the box loads it after saving the current one.
    p.RenamingProfiles->setCurrentIndex(p.RenamingProfiles->findText("Mine"));
    // Picking "Mine" loads its lists (its category "Food" comes back) and marks the transactions
    // view dirty again.
    EXPECT_EQ(p.Lists().CurrentProfile(), QString("Mine"));
    EXPECT_EQ(Cell(p, rlCategory, 0, 0), QString("Food"));
    EXPECT_TRUE(p.Lists().PayeeCategoryViewDirty);
}

TEST_F(RenamingsWindow, ListsProfileAndGridSizesAreKeptAcrossARestart)
{
    // Grid sizes are stored under the list's name with a .height or .width suffix;
    // showstartnotice=0 turns off the start notice.
    WriteSettings({"CategoryMapping.height=123", "PayeeCategoryMapping.width=321", "showstartnotice=0"});
    {
        auto w = MakeWindow();
        TRenamingsPage& p = w->Renamings();
        // The stored sizes are applied to the views when the window is built.
        EXPECT_EQ(p.View(rlCategory)->height(), 123);
        EXPECT_EQ(p.View(rlPayeeCategory)->width(), 321);
        Prompt({"Mine"});
        p.SaveAsRenamingProfile->click();
        Edit(p, rlInvestmentAction, 0, 0, "Buy");
        Edit(p, rlInvestmentAction, 0, 1, "BUY");
        // The popup lists change in memory; closing saves them.
        p.Lists().AddPayeeToPayeeMapping("Smith");
        w->close();
    }
    // On close the settings file gets the current profile name along with the unchanged grid
    // sizes.
    const QString ini = QString::fromUtf8(ReadFileBytes(SettingsFile()));
    for (const char* line : {"CurrentRenamingProfile=Mine", "CategoryMapping.height=123",
                             "PayeeCategoryMapping.width=321"})
        EXPECT_TRUE(ini.contains(QString::fromLatin1(line))) << line << "\n" << ini.toStdString();
    EXPECT_EQ(StoredList(Profile("Mine"), "payeemapping"), QStringList{"Smith=Smith"});

    // A second profile on disk: the stored one is selected again.
    WriteFileBytes(Profile("Another"), "");
    // There are now two profiles to choose from, but the one named in the settings is selected,
    // not the first on disk.
    auto w = MakeWindow();
    TRenamingsPage& p = w->Renamings();
    EXPECT_EQ(p.RenamingProfiles->currentText(), QString("Mine"));
    EXPECT_EQ(Cell(p, rlInvestmentAction, 0, 0), QString("Buy"));
    EXPECT_EQ(Cell(p, rlInvestmentAction, 0, 1), QString("BUY"));
    EXPECT_EQ(Cell(p, rlPayee, 0, 0), QString("Smith"));
    // A freshly loaded window starts with the transactions view marked as clean.
    EXPECT_FALSE(p.Lists().PayeeCategoryViewDirty);
}

TEST_F(RenamingsWindow, PopupCommandsAddThePayeesAndSaveRenamingsWritesThem)
{
    QFile::copy(AppData("journal.csv"), Path("j.csv"));
    auto w = MakeWindow({Path("j.csv")});
    TRenamingsPage& p = w->Renamings();
    // All transactions are selected, so the popup commands act on every payee in the file.
    w->gridT1->selectAll();
    Popup(*w, "Add payee(s) to category mapping");
    Popup(*w, "Add payee(s) to payee mapping");
    // Two lines per payee in the file: each is added once.
    QStringList names;
    // Non-blank names only, so the blank last row is skipped; the names keep the order of the file
    // and are not sorted.
    for (int r = 0; r < p.Model(rlPayeeCategory)->rowCount(); ++r)
        if (!Cell(p, rlPayeeCategory, r, 0).isEmpty())
            names.append(Cell(p, rlPayeeCategory, r, 0));
    EXPECT_EQ(names, (QStringList{"Acme Ltd", "Smith", "Jones"}));
    // The payee mapping command adds each payee mapped to itself.
    EXPECT_EQ(Cell(p, rlPayee, 0, 1), QString("Acme Ltd"));
    // The popup commands change the lists in memory only; the profile file is written by Save
    // Renamings.
    EXPECT_TRUE(StoredList(Profile("default"), "payeemapping").isEmpty());

    w->mnSaveRenamings->trigger();
    EXPECT_EQ(StoredList(Profile("default"), "payeemapping"),
              (QStringList{"Acme Ltd=Acme Ltd", "Smith=Smith", "Jones=Jones"}));
    EXPECT_EQ(StoredList(Profile("default"), "payeecategorymapping"), (QStringList{"Acme Ltd=", "Smith=", "Jones="}));
    EXPECT_TRUE(Fake().Boxes.isEmpty());
}

TEST_F(RenamingsWindow, AProfileThatIsNoRegularFileIsReportedAndLeftAlone)
{
    // A directory now sits where default.pcmap should be, so the profile cannot be read or written
    // as a file.
    QDir().mkpath(Profile("default"));
    auto w = MakeWindow();
    TRenamingsPage& p = w->Renamings();
    // Exactly one box reports the problem, and the lists start empty with only the blank row.
    ASSERT_EQ(Fake().Boxes.size(), 1);
    EXPECT_TRUE(Fake().Boxes[0].Text.contains("not a regular file")) << Fake().Boxes[0].Text.toStdString();
    EXPECT_EQ(p.Model(rlPayee)->rowCount(), 1);
    Edit(p, rlPayee, 0, 0, "X");
    // Saving is attempted after an edit, and the directory must still be there afterwards.
    w->mnSaveRenamings->trigger();
    EXPECT_TRUE(QFileInfo(Profile("default")).isDir());
}

}  // namespace
