/*
 * Tests the identity object returned by `MyApp()`: its names and version before and after
 * `InitTalvoVersion`, the install identifier kept in the company settings store, the resource
 * folder derived from the program path, the version tag read from origin.txt, and the downloads
 * folder read from the XDG user-dirs file. The fixture frees the object and clears the version
 * cache around every test, so nothing set in one test reaches the next.
 */
#include "app/app.h"
#include "app/StoredList.h"
#include "app/settings_helper.h"
#include "app/talvo_version.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/qt_print.h"

namespace {

class IdentityTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Without this reset, a version set by `InitTalvoVersion` in an earlier test would still be
    // cached here.
    void SetUp() override
    {
        FreeMyApp();
        ResetVersionCache();
    }
    void TearDown() override
    {
        FreeMyApp();
        ResetVersionCache();
    }
    QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file gives an empty array, so the byte comparisons fail instead
        // of throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IdentityTest, ConstructionAndVersionUnit)
{
    EXPECT_EQ(MyApp().Name(), QString("Brivent"));
    EXPECT_EQ(MyApp().InternalName(), QString("settings"));
    EXPECT_TRUE(MyApp().Version().isEmpty());
    InitTalvoVersion();
    EXPECT_EQ(MyApp().Name(), QString("Talvo"));
    EXPECT_EQ(MyApp().InternalName(), QString("talvo"));
    EXPECT_EQ(MyApp().Version(), QString("4.0.282"));
    EXPECT_EQ(MyApp().Caption(), QString("Talvo (4.0.282)"));
    EXPECT_EQ(sTransactions(), QString("Transactions"));
}

TEST_F(IdentityTest, NewInstallIdentifierIsStoredAtOnce)
{
    const QString file = dir.path() + "/brivent.ini";
    TStorage company, app;
    OpenStore(company, file);
    MyApp().InitStorage(&app, &company);
    MyApp().LoadFromStorage();
    const QString id = MyApp().MachineID();
    // The exact file bytes show the new identifier is written during `LoadFromStorage` itself, as
    // the only key in [main].
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(ReadAll(file), QByteArray("[main]\ncin=") + id.toLatin1() + "\n\n");

    // The next start reads it back unchanged.
    FreeMyApp();
    TStorage again;
    OpenStore(again, file);
    MyApp().InitStorage(&app, &again);
    MyApp().LoadFromStorage();
    EXPECT_EQ(MyApp().MachineID(), id);
}

TEST_F(IdentityTest, StoredIdentifierOfAnotherFormIsKept)
{
    const QString file = dir.path() + "/brivent.ini";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "abc" is not 32 hex digits, yet it is kept as it stands and the file is not rewritten.
    f.write("[main]\ncin=abc\n");
    f.close();
    TStorage company;
    OpenStore(company, file);
    MyApp().InitStorage(nullptr, &company);
    MyApp().LoadFromStorage();
    EXPECT_EQ(MyApp().MachineID(), QString("abc"));
    EXPECT_EQ(ReadAll(file), QByteArray("[main]\ncin=abc\n"));  // nothing written
}

TEST_F(IdentityTest, ResourceFolderAndTaggedVersion)
{
    QDir().mkpath(dir.path() + "/bin");
    InitializeProgram(dir.path() + "/bin/talvo");
    // The executable's folder plus ../share/talvo/, e.g. <tmp>/bin/talvo gives
    // <tmp>/bin/../share/talvo/.
    EXPECT_EQ(MyApp().AppPath(), dir.path() + "/bin/../share/talvo/");
    EXPECT_EQ(GetVersion(), QString("4.0.282"));  // no origin.txt

    struct Case {
        QByteArray content;
        QString version;
    };
    // The first line is trimmed and appended after "-", and 60 x's are cut to 50. A blank or
    // whitespace-only first line gives the plain version even when a later line has text.
    const Case cases[] = {
        {"  beta  \nsecond line\n", "4.0.282-beta"},
        {QByteArray(60, 'x'), "4.0.282-" + QString(50, u'x')},
        {"\n", "4.0.282"},
        {"   \r\nbeta", "4.0.282"},
    };
    QDir().mkpath(dir.path() + "/share/talvo");
    for (const Case& c : cases) {
        QFile f(dir.path() + "/share/talvo/origin.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        // Without a reset, `GetVersion` would return the first case's cached value.
        ResetVersionCache();
        EXPECT_EQ(GetVersion(), c.version) << c.content.toStdString();
    }
    // Cached for the life of the process.
    QFile::remove(dir.path() + "/share/talvo/origin.txt");
    EXPECT_EQ(GetVersion(), QString("4.0.282"));
}


TEST_F(IdentityTest, DownloadsFolderFollowsTheXdgUserDirs)
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QFile f(dir.path() + "/user-dirs.dirs");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n");
    f.close();
    // $HOME is expanded to the home path and a trailing slash is added. `EXPECT_EQ` does not
    // return, so the restore below always runs.
    EXPECT_EQ(DownloadsFolder(), QDir::homePath() + "/Incoming/");
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}

}  // namespace
