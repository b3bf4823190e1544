// The main window's translation, Language menu, Help and File menu
// commands, and the export of a workbook laid out as IIF.
#include "app/windows/support/WindowTestSupport.h"
#include "app/StoredList.h"

#include "app/Translator.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "app/windows/TransactionsGrid.h"
#include "app/windows/talvo_fm_form_main.h"
#include "app/qt_print.h"
#include "formats/CSVParser.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Tests the main window's language switching, Language menu, Help and File commands, and the
// export of IIF-layout workbooks and text to tab-separated files. Each test writes its inputs
// (.lng files, settings, journals, workbooks) under the test's home or work folder, builds a
// window and triggers menu actions or buttons. Dialog answers are queued on Fake() beforehand, and
// the titles, boxes and openings it records are checked afterwards. The small helpers read tab
// captions and menu items so whole lists can be compared in one expectation.
QString TabText(TfmMain& w, QWidget* page)
{
    return w.tcMain->tabText(w.tcMain->indexOf(page));
}

// Collects each action's visible text in menu order, so the whole Language menu can be compared at
// once.
QStringList ItemTexts(const QList<QAction*>& items)
{
    QStringList l;
    for (QAction* a : items)
        l.append(a->text());
    return l;
}

// Returns the data (the language code) of the checked actions, not their text; the result is empty
// when nothing is checked.
QStringList CheckedItems(QMenu* menu)
{
    QStringList l;
    for (QAction* a : menu->actions())
        if (a->isChecked())
            l.append(a->data().toString());
    return l;
}

// Matches the code exactly against each action's data; returns nullptr when no item has that code,
// and callers trigger the result directly, so they must pass codes the menu lists.
QAction* LanguageItem(TfmMain& w, const QString& code)
{
    for (QAction* a : w.mnLanguage->actions())
        if (a->data().toString() == code)
            return a;
    return nullptr;
}

// Three balanced journal lines.
const QByteArray kJournal =
    "Entry,Date,Account,Debit,Credit,Memo\n"
    "1,01/15/2024,Checking,,100.00,Supplies\n"
    "1,01/15/2024,Office Expense,60.00,,Supplies\n"
    "1,01/15/2024,Postage,40.00,,Supplies\n";

// FreeTranslator runs after the base SetUp and again before the base TearDown, so each test starts
// with the translator freed and leaves it freed.
class MainWindowMenus : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        FreeTranslator();
    }
    void TearDown() override
    {
        FreeTranslator();
        WindowTest::TearDown();
    }
    // The language folder the window adds to the translator: beside the
    // maker-wide settings file.
    QString LanguageFile(const QString& code) const
    {
        // The code goes into the name unchanged, so "de" reads home/config/Brivent/de.lng.
        return home.path() + QStringLiteral("/config/Brivent/") + code + QStringLiteral(".lng");
    }
};

TEST_F(MainWindowMenus, GermanTranslatesTheWindowAndEnglishBringsTheDesignBack)
{
    // The file opens with a UTF-8 byte order mark, has another form's section, a padded "10003 =
    // Durchsuchen " line and an unknown id 99; the expectations below show the padding is trimmed
    // and the rest does no harm.
    WriteFileBytes(LanguageFile("de"),
                   "\xEF\xBB\xBF[TfmAbout]\n10003=Falsch\n"
                   "[TfmMain]\n"
                   "10003 = Durchsuchen \n"
                   "10015=Buchungen\n"
                   "10019=Datum\n"
                   "10029=Datei\n"
                   "10043=Datei w\xC3\xA4hlen\n"
                   "10063=Kann nicht speichern\n"
                   "10205=Vorzeichen\n"
                   "10416=Komma\n"
                   "10421=auto\n"
                   "10462=Umbenennungen\n"
                   "99=unknown id\n");
    auto w = MakeWindow();
    RunDeferredStart(*w);
    // After the deferred start the window is the one and only form the translator translates.
    ASSERT_EQ(Translator().TranslatedForms(), QList<ITranslatable*>{w.get()});
    EXPECT_EQ(CheckedItems(w->mnLanguage), QStringList{});  // "default" is no item

    // The texts the file translates, as the window shows them.
    auto texts = [&w] {
        // Re-reads every text at call time, so each call shows the current language;
        // sTransactions, SCannotSaveToThisFile and the column caption are shared texts, not
        // widgets.
        return QStringList{w->btBrowse->text(),
                           TabText(*w, w->tsTransactions),
                           sTransactions(),
                           w->mnFile->title(),
                           w->findChild<QAction*>("mnChangeAmountSign")->text(),
                           w->rbOutComma->text(),
                           TabText(*w, w->tsRenamings),
                           SCannotSaveToThisFile,
                           TransactionColumnCaption(ccDate),
                           // the grid's columns are built again with the new captions
                           w->GridModel->headerData(TransactionColumnIndexes[crDate], Qt::Horizontal,
                                                    Qt::DisplayRole).toString(),
                           AutoProfileName(),
                           w->CSVMappings->itemText(0)};
    };

    LanguageItem(*w, "de")->trigger();
    EXPECT_EQ(Translator().Language(), QString("de"));
    EXPECT_EQ(CheckedItems(w->mnLanguage), QStringList{"de"});
    EXPECT_EQ(AppStorage().ReadString("language", {}), QString("de"));
    // The menu title gains its accelerator, so "Datei" shows as "&Datei", and the profile text
    // "auto" is shown in brackets as "[auto]".
    EXPECT_EQ(texts(), (QStringList{"Durchsuchen", "Buchungen", "Buchungen", "&Datei", "Vorzeichen", "Komma",
                                    "Umbenennungen", "Kann nicht speichern", "Datum", "Datum", "[auto]",
                                    "[auto]"}));

    // The open dialog carries the translated title; a load counts in the
    // translated word.
    WriteFileBytes(Path("journal.csv"), kJournal);
    Fake().OpenAnswers.enqueue({Path("journal.csv")});
    w->btBrowse->click();
    // One title was already recorded before this click, so the click makes two.
    ASSERT_EQ(Fake().OpenTitles.size(), 2);
    EXPECT_EQ(Fake().OpenTitles.last(), QString("Datei w\u00e4hlen"));
    EXPECT_EQ(w->Converter().transactions.Count(), 3);
    EXPECT_EQ(TabText(*w, w->tsTransactions), QString("Buchungen (3)"));
    EXPECT_FALSE(SaveScreenshot(w.get(), "main-window-german").isEmpty());

    // English has no file: every text is as designed again.
    LanguageItem(*w, "en")->trigger();
    EXPECT_EQ(CheckedItems(w->mnLanguage), QStringList{"en"});
    EXPECT_EQ(AppStorage().ReadString("language", {}), QString("en"));
    EXPECT_EQ(texts(), (QStringList{"Browse", "Transactions (3)", "Transactions", "&File", "Change +/-", "Comma",
                                    "Renamings", "Cannot save to this file", "Date", "Date", "[auto]",
                                    "[auto]"}));
    // An empty answer cancels the dialog; only its title is checked.
    Fake().OpenAnswers.enqueue({});
    w->btBrowse->click();
    EXPECT_EQ(Fake().OpenTitles.last(), QString("Please select a bank file to convert"));
}

TEST_F(MainWindowMenus, ALanguageReplacesOnlyWhatItTranslates)
{
    // French translates the button only; switching from German must not
    // keep German's tab word or profile name.
    WriteFileBytes(LanguageFile("de"), "[TfmMain]\n10003=Durchsuchen\n10015=Buchungen\n10421=Automatisch\n");
    WriteFileBytes(LanguageFile("fr"), "[TfmMain]\n10003=Parcourir\n");
    // The language is stored before the window exists, so it must apply during construction.
    WriteSettings({"language=de"});
    auto w = MakeWindow();
    // The stored language applies from the start, the profile name too.
    EXPECT_EQ(Translator().Language(), QString("de"));
    EXPECT_EQ(TabText(*w, w->tsTransactions), QString("Buchungen"));
    EXPECT_EQ(w->CSVMappings->itemText(0), QString("[Automatisch]"));
    RunDeferredStart(*w);
    EXPECT_EQ(CheckedItems(w->mnLanguage), QStringList{"de"});

    LanguageItem(*w, "fr")->trigger();
    EXPECT_EQ(w->btBrowse->text(), QString("Parcourir"));
    // French has no caption for this tab, so the designed text returns rather than German's.
    EXPECT_EQ(TabText(*w, w->tsTransactions), QString("Transactions"));
    EXPECT_EQ(w->CSVMappings->itemText(0), QString("[auto]"));
}

TEST_F(MainWindowMenus, LanguageMenuListsEveryLanguageAndChecksTheCurrentOne)
{
    // Stored in upper case; the menu still checks "de", so the match ignores case.
    WriteSettings({"language=DE"});
    auto w = MakeWindow();
    EXPECT_TRUE(w->mnLanguage->actions().isEmpty());
    RunDeferredStart(*w);
    EXPECT_EQ(ItemTexts(w->mnLanguage->actions()),
              (QStringList{"en - English (United States)", "en-ca - English (Canada)", "fr - Fran\u00e7aise",
                           "de - Deutsche", "es - Espa\u00f1ola", "it - Italiana", "pl - Polski",
                           "pt - Portugu\u00eas", "ru - \u0420\u0443\u0441\u0441\u043a\u0438\u0439",
                           "uk - \u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430"}));
    // Checked ignoring case; built once.
    EXPECT_EQ(CheckedItems(w->mnLanguage), QStringList{"de"});
    // Opening the menu again must not add items: the list is built only once.
    w->mnLanguageClick();
    EXPECT_EQ(w->mnLanguage->actions().size(), 10);
}

TEST_F(MainWindowMenus, ChoosingTheCurrentLanguageChangesAndWritesNothing)
{
    WriteFileBytes(LanguageFile("fr"), "[TfmMain]\n10003=Parcourir\n");
    WriteSettings({"language=fr"});
    auto w = MakeWindow();
    RunDeferredStart(*w);
    // Flushing first makes the snapshot match what is on disk, so a later write would show as a
    // difference.
    ASSERT_EQ(FlushMessage(AppStorage()), QString());
    const QByteArray before = ReadFileBytes(SettingsFile());
    // A hand-set text shows whether choosing the same language translates the window again.
    w->btBrowse->setText("changed by hand");

    LanguageItem(*w, "fr")->trigger();
    EXPECT_EQ(CheckedItems(w->mnLanguage), QStringList{"fr"});
    EXPECT_EQ(w->btBrowse->text(), QString("changed by hand"));  // not translated again
    EXPECT_EQ(FlushMessage(AppStorage()), QString());
    EXPECT_EQ(ReadFileBytes(SettingsFile()), before);
}

TEST_F(MainWindowMenus, HelpAndFileCommandsOpenTheirTargets)
{
    auto w = MakeWindow();
    w->MenuItem2->trigger();
    w->ShowMappingFolder->trigger();
    w->mnWelcomeNote->trigger();
    w->meAbout->trigger();
    // Only Help and the mapping folder open targets; the welcome note and About are counted by
    // notices and abouts instead.
    ASSERT_EQ(Fake().Opened.size(), 2);
    EXPECT_EQ(Fake().Opened[0].Target, MyApp().ManualURL());
    EXPECT_TRUE(Fake().Opened[0].IsAddress);
    const QString folder = home.path() + "/config/Brivent/CSV Mappings/";
    EXPECT_EQ(Fake().Opened[1].Target, folder);
    EXPECT_FALSE(Fake().Opened[1].IsAddress);
    // The folder exists after the command, even in a fresh home.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(Fake().BoxTexts(), QStringList{});
}

// ------------------------------------------------------------------ workbook with IIF layout

const QString kCannotOpen = QStringLiteral(
    "It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
    "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
    "clipboard here.");

QByteArray Workbook()
{
    // Each call reads the test workbook afresh, so each case gets its own copy of the bytes.
    return ReadFileBytes(QStringLiteral(TALVO_TEST_DATA "/workbook/journal.xls"));
}

TEST_F(MainWindowMenus, WorkbookWithIIFLayoutBecomesATabSeparatedFile)
{
    // Code page 1252 fixes how the text is encoded, so the expected last line ends in the byte
    // 0xE9; it is reset to 0 after the cases.
    rtl::SetSystemAnsiCodePageForTests(1252);
    const QByteArray old = "old journal\r\n";
    struct Case {
        const char* name;
        QByteArray input;   // the chosen file's bytes
        bool outExists;
        int answer;         // to the overwrite question
        bool written;       // the new text replaces the file
        const char* message;  // "" for "<out> is created."
    };
    // In message, nullptr means no box beyond the overwrite question, "" means the created notice,
    // and any other text stands for kCannotOpen.
    const Case cases[] = {
        {"new file", Workbook(), false, mrNone, true, ""},
        {"overwrite yes", Workbook(), true, mrYes, true, ""},
        {"overwrite no", Workbook(), true, mrNo, false, nullptr},
        {"overwrite closed", Workbook(), true, mrNone, false, nullptr},
        {"corrupt workbook", Workbook().left(700), true, mrYes, false, "cannot"},
        {"text, not a workbook", "Entry,Date\n1,1/1/2024\n", false, mrNone, false, "cannot"},
    };
    auto w = MakeWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so no output file carries over into the next one.
        QDir(Path("x")).removeRecursively();
        const QString in = Path("x/journal.xlsx");
        const QString out = Path("x/journal.IIF");
        WriteFileBytes(in, c.input);
        if (c.outExists)
            WriteFileBytes(out, old);
        Fake().Boxes.clear();
        // Two files are offered, but the dialog must allow only one choice, as the OpenMultiple
        // check confirms.
        Fake().OpenAnswers.enqueue({in, Path("x/second.xls")});
        if (c.outExists)
            Fake().BoxAnswers.enqueue(c.answer);

        w->miExcelToIIF->trigger();

        QStringList boxes;
        if (c.outExists)
            boxes.append("File " + out + " exists. Overwrite?");
        // Builds the expected boxes: e.g. "overwrite no" expects only the question, "new file"
        // only "<out> is created.".
        if (c.message)
            boxes.append(QString(c.message).isEmpty() ? out + " is created." : kCannotOpen);
        EXPECT_EQ(Fake().BoxTexts(), boxes);
        EXPECT_FALSE(Fake().OpenMultiple.last());
        if (c.outExists) {
            EXPECT_TRUE(Fake().Boxes.first().Confirmation);
        }
        const QByteArray bytes = ReadFileBytes(out);
        if (c.written) {
            EXPECT_TRUE(bytes.startsWith("Entry\tDate\tAccount\tDebit\tCredit\tMemo\r\n1\t1/15/2024\tCash\t"))
                << bytes.left(80).constData();
            EXPECT_TRUE(bytes.endsWith("2.5\t\tCaf\xE9\tTRUE\t100000\t\r\n"));
        } else {
            // A refused or failed export must leave an existing file unchanged and must not create
            // a missing one.
            EXPECT_EQ(bytes, c.outExists ? old : QByteArray("<missing>"));
        }
        // Only the two files: no temporary file is left behind.
        EXPECT_EQ(QDir(Path("x")).entryList(QDir::Files).size(), c.outExists || c.written ? 2 : 1);
    }
    rtl::SetSystemAnsiCodePageForTests(0);
}

TEST_F(MainWindowMenus, WorkbookExportDialogTakesOneFileAndCancelDoesNothing)
{
    WriteFileBytes(Path("in/last.csv"), "a,b\n");
    auto w = MakeWindow();
    w->edFileName->setText(Path("in/last.csv"));
    // No answer is queued, so the dialog returns nothing; it must open in the folder of the file
    // named in edFileName, with a trailing slash.
    w->miExcelToIIF->trigger();  // cancelled
    ASSERT_EQ(Fake().OpenFolders.size(), 1);
    EXPECT_EQ(Fake().OpenFolders[0], Path("in/"));
    EXPECT_EQ(Fake().BoxTexts(), QStringList{});
    EXPECT_EQ(QDir(Path("in")).entryList(QDir::Files), QStringList{"last.csv"});
}

TEST_F(MainWindowMenus, CommaTextWithIIFLayoutBecomesTabSeparated)
{
    rtl::SetSystemAnsiCodePageForTests(1252);
    // An existing output with the same base name is written over after the queued yes answer.
    WriteFileBytes(Path("layout.csv"), "!TRNS,DATE,AMOUNT\nTRNS,1/2/2024,10.00\n");
    WriteFileBytes(Path("layout.IIF"), "old");
    auto w = MakeWindow();
    Fake().OpenAnswers.enqueue({Path("layout.csv")});
    Fake().BoxAnswers.enqueue(mrYes);
    w->btIIFLayoutClick();
    // Commas become tabs and every line ends with CRLF.
    EXPECT_EQ(ReadFileBytes(Path("layout.IIF")), QByteArray("!TRNS\tDATE\tAMOUNT\r\nTRNS\t1/2/2024\t10.00\r\n"));
    EXPECT_EQ(Fake().BoxTexts().last(), Path("layout.IIF") + " is created.");
    rtl::SetSystemAnsiCodePageForTests(0);
}

}  // namespace
