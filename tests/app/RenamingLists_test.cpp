// The renaming lists and their profile files: first-start takeover from
// the settings file, tidying and sorting, cell edits, "Save as" and the
// names and files that are refused.
#include "app/RenamingLists.h"
#include "app/StoredList.h"
#include "app/settings_helper.h"
#include "app/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Renamings : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TStorage settings;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(OpenStore(settings, dir.path() + "/talvo.ini"));
    }
    QString Profile(const QString& name) const { return dir.path() + "/CSV Mappings/" + name + ".pcmap"; }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(Renamings, FirstStartCreatesDefaultWithTheSettingsListsAndTidiesThem)
{
    settings.WriteStringList("payeemapping", {"ZED=Zed", "=", "", "ACME INC=Acme"});
    settings.WriteStringList("payeecategorymapping", {"ACME INC=Office"});
    settings.WriteStringList("securitynamemapping", {"NOT=Taken"});  // never taken over
    TRenamings r(settings);
    EXPECT_EQ(r.UpdateProfileList(), QStringList{"default"});
    QString error;
    ASSERT_TRUE(r.InitRenamingsStorage("default", error)) << error.toStdString();
    const QString file = Profile("default");
    EXPECT_EQ(r.ProfileFile(), file);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(r.PayeeMapping(), (QStringList{"ACME INC=Acme", "ZED=Zed", ""}));
    EXPECT_EQ(r.PayeeCategoryMapping(), (QStringList{"ACME INC=Office", ""}));
    EXPECT_EQ(r.CategoryMapping(), QStringList{""});
    EXPECT_EQ(r.SecurityNameMapping(), QStringList{""});
    EXPECT_EQ(r.InvestmentActionMapping(), QStringList{""});
    // The file holds what the settings file held (its items as read).
    EXPECT_EQ(StoredList(file, "payeemapping"), (QStringList{"ZED=Zed", "=", "ACME INC=Acme"}));
    EXPECT_EQ(StoredList(file, "payeecategorymapping"), QStringList{"ACME INC=Office"});
    EXPECT_TRUE(StoredList(file, "securitynamemapping").isEmpty());
    EXPECT_TRUE(Read(file).contains("0=ACME INC=Office"));

    // A second start reads the profile, not the settings file.
    settings.WriteStringList("payeemapping", {"OTHER=x"});
    TRenamings again(settings);
    ASSERT_TRUE(again.InitRenamingsStorage("default", error)) << error.toStdString();
    EXPECT_EQ(again.PayeeMapping(), (QStringList{"ACME INC=Acme", "ZED=Zed", ""}));
}

TEST_F(Renamings, FirstStartWithEmptySettingsStillCreatesTheFile)
{
    TRenamings r(settings);
    QString error;
    ASSERT_TRUE(r.InitRenamingsStorage("default", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(Profile("default")).isFile());
    for (int l = 0; l < RenamingListCount; ++l)
        EXPECT_EQ(r.List(TRenamingList(l)), QStringList{""});
}

TEST_F(Renamings, CleanupRemovesBlanksAndSortsByStarredNames)
{
    struct Case {
        QStringList in, out;
    } cases[] = {
        {{}, {""}},
        {{"", "=", ""}, {""}},
        {{"*WALMART=a", "AMAZON=b", "walmart*=c"}, {"AMAZON=b", "*WALMART=a", "walmart*=c", ""}},
        // "==" and " =" are real entries; only "" and "=" go.
        {{"b=1", "==", " =x", "A=2"}, {"==", " =x", "A=2", "b=1", ""}},
        // One star of each side at most; a prefix sorts first.
        {{"ABC=2", "AB=3", "**AB=1"}, {"**AB=1", "AB=3", "ABC=2", ""}},
        // One entry out of place at the end, as the popup commands leave
        // it; equal names keep their order.
        {{"A=1", "C=3", "B=2"}, {"A=1", "B=2", "C=3", ""}},
        {{"a=1", "B=2", "A*=3"}, {"a=1", "A*=3", "B=2", ""}},
        {{"b=1", "a=2", "*B=3", "A=4"}, {"a=2", "A=4", "b=1", "*B=3", ""}},
        // No "=": no name, so it sorts with the empty names.
        {{"B=1", "plain"}, {"plain", "B=1", ""}},
    };
    for (const Case& c : cases) {
        QStringList l = c.in;
        TRenamings::CleanupMapping(l);
        EXPECT_EQ(l, c.out) << c.in.join('|').toStdString();
    }
    EXPECT_EQ(TRenamings::CompareStarredNames("*walmart=x", "WALMART*=y"), 0);
    EXPECT_LT(TRenamings::CompareStarredNames("AMAZON=", "*WALMART="), 0);
    // Only ASCII letters are folded.
    EXPECT_NE(TRenamings::CompareStarredNames(QString::fromUtf8("ÉCOLE="), QString::fromUtf8("école=")), 0);
}

TEST_F(Renamings, CellEditsAppendARowAndAreSavedAtOnce)
{
    QString error;
    TRenamings r(settings);
    ASSERT_TRUE(r.InitRenamingsStorage("default", error));
    ASSERT_TRUE(r.SetCell(rlCategory, 0, 0, "Food", error));
    EXPECT_EQ(r.CategoryMapping(), (QStringList{"Food=", ""}));
    EXPECT_TRUE(r.PayeeCategoryViewDirty);
    ASSERT_TRUE(r.SetCell(rlCategory, 1, 1, "B", error));  // the new blank row
    ASSERT_TRUE(r.SetCell(rlCategory, 1, 0, "A", error));
    EXPECT_EQ(r.CategoryMapping(), (QStringList{"Food=", "A=B", ""}));
    ASSERT_TRUE(r.SetCell(rlCategory, 1, 1, "C", error));
    EXPECT_EQ(r.CategoryMapping(), (QStringList{"Food=", "A=C", ""}));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(r.Cell(rlCategory, 1, 0), QString("A"));
    EXPECT_EQ(r.Cell(rlCategory, 1, 1), QString("C"));
    EXPECT_EQ(r.Cell(rlCategory, 7, 0), QString());
    EXPECT_FALSE(r.SetCell(rlCategory, 3, 0, "x", error));
    EXPECT_EQ(r.CategoryMapping().size(), 3);
    // A value holding "=" stays whole.
    ASSERT_TRUE(r.SetCell(rlCategory, 0, 1, "a=b", error));
    EXPECT_EQ(r.Cell(rlCategory, 0, 1), QString("a=b"));
    EXPECT_EQ(StoredList(Profile("default"), "categorymapping"), (QStringList{"Food=a=b", "A=C"}));
}

TEST_F(Renamings, SaveAsCopiesTheListsAndSwitchingSavesThePreviousProfile)
{
    QString error;
    TRenamings r(settings);
    ASSERT_TRUE(r.InitRenamingsStorage("default", error));
    r.SetCell(rlPayee, 0, 0, "OLD", error);
    r.SetCell(rlPayee, 0, 1, "New", error);
    const QByteArray defaultBefore = Read(Profile("default"));
    EXPECT_FALSE(r.ReplacesOtherProfile("Mine"));
    ASSERT_TRUE(r.SaveAs("Mine", error)) << error.toStdString();
    EXPECT_EQ(r.CurrentProfile(), QString("Mine"));
    EXPECT_EQ(StoredList(Profile("Mine"), "payeemapping"), QStringList{"OLD=New"});
    EXPECT_EQ(Read(Profile("default")), defaultBefore);
    // default.pcmap and Mine.pcmap on disk: only Mine is offered.
    EXPECT_EQ(r.UpdateProfileList(), QStringList{"Mine"});

    // Edits go to Mine now; switching back saves them first.
    r.SetCell(rlSecurityName, 0, 0, "IBM", error);
    ASSERT_TRUE(r.InitRenamingsStorage("default", error)) << error.toStdString();
    EXPECT_EQ(StoredList(Profile("Mine"), "securitynamemapping"), QStringList{"IBM="});
    EXPECT_EQ(r.SecurityNameMapping(), QStringList{""});
    EXPECT_EQ(r.PayeeMapping(), (QStringList{"OLD=New", ""}));
    EXPECT_TRUE(r.ReplacesOtherProfile("Mine"));
    EXPECT_FALSE(r.ReplacesOtherProfile("default"));

    // A file that cannot be written keeps the current profile.
    const QString tooLong(300, u'n');
    EXPECT_FALSE(r.SaveAs(tooLong, error));
    EXPECT_TRUE(error.contains("could not be written")) << error.toStdString();
    EXPECT_EQ(r.CurrentProfile(), QString("default"));
    EXPECT_EQ(r.ProfileFile(), Profile("default"));
}

TEST_F(Renamings, SaveAsLeavesThePreviousProfileAsItWasLastSaved)
{
    QString error;
    TRenamings r(settings);
    ASSERT_TRUE(r.InitRenamingsStorage("default", error));
    r.SetCell(rlPayee, 0, 0, "SAVED", error);  // a cell edit saves at once
    const QByteArray saved = Read(Profile("default"));
    // The popup commands change the lists without saving them.
    ASSERT_TRUE(r.AddPayeeToCategoryMapping("UNSAVED"));
    ASSERT_TRUE(r.AddPayeeToPayeeMapping("UNSAVED TOO"));
    ASSERT_TRUE(r.SaveAs("Mine", error)) << error.toStdString();
    EXPECT_EQ(Read(Profile("default")), saved);
    EXPECT_EQ(StoredList(Profile("default"), "payeecategorymapping"), QStringList{});
    EXPECT_EQ(StoredList(Profile("Mine"), "payeecategorymapping"), QStringList{"UNSAVED="});
    EXPECT_TRUE(StoredList(Profile("Mine"), "payeemapping").contains("UNSAVED TOO=UNSAVED TOO"));
    // Going back to the old profile shows what it last saved.
    ASSERT_TRUE(r.InitRenamingsStorage("default", error)) << error.toStdString();
    EXPECT_EQ(r.PayeeCategoryMapping(), QStringList{""});
    EXPECT_EQ(r.PayeeMapping(), (QStringList{"SAVED=", ""}));
}

TEST_F(Renamings, NamesOutsideTheFolderAndTheDefaultNameAreRefused)
{
    QString error;
    TRenamings r(settings);
    ASSERT_TRUE(r.InitRenamingsStorage("Mine", error));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : {QString("../x"), QString("a/b"), QString(""), QString(".hidden"),
                                QString("/tmp/abs"), QString("default"), QString("DEFAULT")}) {
        EXPECT_FALSE(r.CheckSaveAsName(name, error)) << name.toStdString();
        QString error;
        EXPECT_FALSE(r.SaveAs(name, error)) << name.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(r.CurrentProfile(), QString("Mine"));
    }
    QString refusal;
    EXPECT_FALSE(r.CheckSaveAsName("../x", refusal));
    EXPECT_TRUE(refusal.contains("renaming profile")) << refusal.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(QDir(dir.path() + "/CSV Mappings").entryList(QDir::Files), QStringList{"Mine.pcmap"});
    // A name that is loaded goes through the same rules.
    EXPECT_FALSE(r.InitRenamingsStorage("../escape", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + "/escape.pcmap"));
    // The default profile may be saved over while it is the current one.
    ASSERT_TRUE(r.InitRenamingsStorage("default", error)) << error.toStdString();
    QString noRefusal;
    EXPECT_TRUE(r.CheckSaveAsName("default", noRefusal));
    EXPECT_EQ(noRefusal, QString());
}

TEST_F(Renamings, AProfileThatIsNoRegularFileIsRefusedAndNeverWritten)
{
    QDir().mkpath(Profile("default"));  // a folder under the profile's name
    TRenamings r(settings);
    QString error;
    EXPECT_FALSE(r.InitRenamingsStorage("default", error));
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
    EXPECT_EQ(r.PayeeMapping(), QStringList{""});
    r.SetCell(rlPayee, 0, 0, "X", error);
    EXPECT_TRUE(r.SaveRenamings(error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(Profile("default")).isDir());
    // Saving as such a name keeps the current profile.
    ASSERT_TRUE(r.InitRenamingsStorage("Mine", error)) << error.toStdString();
    QDir().mkpath(Profile("Dir"));
    EXPECT_FALSE(r.ReplacesOtherProfile("Dir"));  // refused below without a question
    EXPECT_FALSE(r.SaveAs("Dir", error));
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
    EXPECT_EQ(r.CurrentProfile(), QString("Mine"));
}

TEST_F(Renamings, PopupCommandsAddAPayeeOnce)
{
    QString error;
    TRenamings r(settings);
    ASSERT_TRUE(r.InitRenamingsStorage("default", error));
    r.SetList(rlPayeeCategory, {"ZED=Food", "", "=", "Acme Ltd=Office", "Plain"});
    EXPECT_TRUE(r.AddPayeeToCategoryMapping("Smith"));
    // Cleaned first, then the payee and a blank entry.
    EXPECT_EQ(r.PayeeCategoryMapping(),
              (QStringList{"Plain", "Acme Ltd=Office", "ZED=Food", "", "Smith=", ""}));
    for (const char* again : {"Smith", "smith", "ACME LTD", "PLAIN", ""})
        EXPECT_FALSE(r.AddPayeeToCategoryMapping(QString::fromUtf8(again))) << again;
    EXPECT_EQ(r.PayeeCategoryMapping().size(), 6);
    EXPECT_FALSE(r.PayeeCategoryViewDirty);  // the popup commands change no transaction
    // A payee renamed in the grid may be added again.
    ASSERT_TRUE(r.SetCell(rlPayeeCategory, 4, 0, "Smyth", error));
    EXPECT_TRUE(r.AddPayeeToCategoryMapping("Smith"));
    EXPECT_FALSE(r.AddPayeeToCategoryMapping("SMYTH"));

    EXPECT_TRUE(r.AddPayeeToPayeeMapping("Jones"));
    EXPECT_FALSE(r.AddPayeeToPayeeMapping("Jones"));
    EXPECT_EQ(r.PayeeMapping(), (QStringList{"", "Jones=Jones", ""}));
    // Nothing is written until the lists are saved.
    EXPECT_TRUE(StoredList(Profile("default"), "payeemapping").isEmpty());
    EXPECT_TRUE(r.SaveRenamings(error)) << error.toStdString();
    EXPECT_EQ(StoredList(Profile("default"), "payeemapping"), QStringList{"Jones=Jones"});
}

TEST_F(Renamings, PayeesAddedOneByOneGiveTheListThatCleaningBeforeEachAddGives)
{
    QString error;
    // Names that sort together: stars, case, prefixes; several rounds with
    // a grid edit in between.
    QStringList payees;
    for (int i = 0; i < 300; ++i) {
        const QString base = QStringLiteral("P%1").arg((i * 37) % 101);
        payees.append(i % 3 == 0 ? "*" + base : i % 3 == 1 ? base.toLower() + "*" : base + "x");
    }
    TRenamings r(settings);
    QStringList reference{"B=1", "", "a=2"};
    r.SetList(rlPayee, reference);
    for (int i = 0; i < payees.size(); ++i) {
        const QString& p = payees[i];
        if (r.AddPayeeToPayeeMapping(p)) {
            TRenamings::CleanupMapping(reference);
            reference << p + "=" + p << QString();
        }
        if (i == 150) {
            ASSERT_TRUE(r.SetCell(rlPayee, 0, 1, "edited", error));
            reference = r.PayeeMapping();
        }
        ASSERT_EQ(r.PayeeMapping(), reference) << i;
    }
}

}  // namespace
