/*
 * Checks TStorage, a settings store that OpenStore binds to an INI-style file: typed reads and
 * writes, string lists, the bytes on disk, error reporting and the folder and profile helpers.
 * Each StorageTest case works in its own QTemporaryDir and uses keys of the section main. It reads
 * the file with ReadAll and compares it with expected text at the points where changes are
 * written: FlushMessage, Reload, switching files and destruction. PlacementTest points
 * XDG_CONFIG_HOME at that folder, so InitStores, AppStorage, CompanyStorage and FreeStorages place
 * their shared stores there.
 */
#include "app/settings_helper.h"
#include "app/StoredList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/qt_print.h"

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from the helper, so a failed open lets the calling
    // case go on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class StorageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
};

// The expected bytes show the layout: values go under [main] in write order and booleans as 1 and
// 0. A list is its count under its key plus a section main_ and the key holding items 0, 1, 2, and
// a blank line follows each section.
TEST_F(StorageTest, WritesTheFileLayout)
{
    const QString file = Path("s.ini");
    {
        TStorage st;
        OpenStore(st, file);
        st.WriteString("name", "Acme = Ltd");
        st.WriteInteger("count", -12);
        st.WriteBoolean("on", true);
        st.WriteBoolean("off", false);
        st.WriteStringList("list", {"a=b", "", "c"});
        EXPECT_EQ(FlushMessage(st), QString());
        EXPECT_EQ(ReadAll(file),
                  QByteArray("[main]\nname=Acme = Ltd\ncount=-12\non=1\noff=0\nlist=3\n\n"
                             "[main_list]\n0=a=b\n1=\n2=c\n\n"));
        // Rewriting a list replaces its items section.
        st.WriteStringList("list", {"x"});
    }  // the destructor writes the file
    // The shorter list sets the count to 1 and leaves only item 0; items 1 and 2 are gone.
    EXPECT_EQ(ReadAll(file), QByteArray("[main]\nname=Acme = Ltd\ncount=-12\non=1\noff=0\nlist=1\n\n"
                                        "[main_list]\n0=x\n\n"));
}

TEST_F(StorageTest, TypedReadsAndDefaults)
{
    const QString file = Path("s.ini");
    // Section and key names in other letter cases, CRLF ends, padded keys and values, a comment
    // and a repeated key must all still read.
    WriteAll(file, "\xEF\xBB\xBF; comment\r\n[MAIN]\r\n  Empty =  \r\nZero=0\r\nTwo=2\r\nWord=yes\r\n"
                   "Hex=0x1F\r\nText = a b \r\nText=second\r\n[other]\r\nx=1\r\n");
    TStorage st;
    OpenStore(st, file);
    EXPECT_EQ(st.ReadString("empty", "def"), QString());  // stored empty, not the default
    EXPECT_EQ(st.ReadString("missing", "def"), QString("def"));
    EXPECT_EQ(st.ReadString("TEXT", ""), QString("a b"));   // first line of a key wins
    // A stored 0 reads as false and any other number, such as 2, as true.
    EXPECT_FALSE(st.ReadBoolean("zero", true));
    EXPECT_TRUE(st.ReadBoolean("two", false));
    EXPECT_TRUE(st.ReadBoolean("missing", true));
    EXPECT_FALSE(st.ReadBoolean("word", false));  // not a number: the default
    EXPECT_EQ(st.ReadInteger("word", 7), 7);
    // The 0x prefix is understood: 0x1F reads as 31.
    EXPECT_EQ(st.ReadInteger("hex", 0), 31);
    EXPECT_EQ(st.ReadInteger("Two", 0), 2);
    EXPECT_TRUE(st.ValueStored("ZERO"));
    EXPECT_FALSE(st.ValueStored("x"));  // only the section "main" is addressed
    st.DeleteValue("zero");
    EXPECT_FALSE(st.ValueStored("zero"));
    EXPECT_EQ(st.ReadInteger("two", 0), 2);
}

// Unopened, the store ignores writes, returns defaults, leaves the list argument alone and has no
// file name.
TEST_F(StorageTest, WithoutAFileCallsDoNothing)
{
    TStorage st;
    st.WriteString("a", "b");
    EXPECT_EQ(st.ReadString("a", "d"), QString("d"));
    EXPECT_FALSE(st.ValueStored("a"));
    QStringList l{"keep"};
    st.ReadStringList("a", l);
    EXPECT_EQ(l, QStringList{"keep"});
    EXPECT_EQ(FlushMessage(st), QString());
    EXPECT_EQ(st.FileName(), QString());
}

TEST_F(StorageTest, Lists)
{
    const QString file = Path("s.ini");
    TStorage st;
    OpenStore(st, file);
    // Written as L, read as l: list keys ignore letter case too.
    st.WriteStringList("L", {"one", "", "two=2"});
    QStringList l{"old"};
    st.ReadStringList("l", l);
    EXPECT_EQ(l, (QStringList{"one", "two=2"}));  // the empty item is skipped
    // An empty list removes the key and its items section, leaving an empty [main] on disk.
    st.WriteStringList("l", {});
    EXPECT_FALSE(st.ValueStored("l"));
    FlushMessage(st);
    EXPECT_EQ(ReadAll(file), QByteArray("[main]\n\n"));
    // Here the key is gone from an open file, and the list is emptied, not kept as in an unopened
    // store.
    st.ReadStringList("l", l);
    EXPECT_TRUE(l.isEmpty());

    // A huge or negative stored count neither hangs nor invents items.
    const QString other = Path("big.ini");
    // Items 1 to 4 are absent; the read skips the gap rather than stopping at it, so both a and b
    // come back.
    WriteAll(other, "[main]\nbig=2147483647\nneg=-5\n[main_big]\n0=a\n5=b\n");
    TStorage big;
    OpenStore(big, other);
    big.ReadStringList("big", l);
    EXPECT_EQ(l, (QStringList{"a", "b"}));
    big.ReadStringList("neg", l);
    EXPECT_TRUE(l.isEmpty());
}

// The list is written on destruction, read and written back by a second store, then read by a
// third: every item must survive both passes in order.
TEST_F(StorageTest, ALongListReadsBackWholeAndStaysWholeAfterTheNextSave)
{
    const QString file = Path("long.ini");
    QStringList items;
    const int n = 100001;
    items.reserve(n);
    for (int i = 0; i < n; ++i)
        items.append(QStringLiteral("PAYEE %1=Payee %1").arg(i));
    {
        TStorage st;
        OpenStore(st, file);
        st.WriteStringList("payeemapping", items);
    }
    QStringList read;
    {
        TStorage st;
        OpenStore(st, file);
        st.ReadStringList("payeemapping", read);
        ASSERT_EQ(read.size(), n);
        EXPECT_EQ(read.last(), items.last());
        // Saved again as read: nothing is cut on the way round.
        st.WriteStringList("payeemapping", read);
    }
    TStorage st;
    OpenStore(st, file);
    st.ReadStringList("payeemapping", read);
    EXPECT_EQ(read, items);
}

TEST_F(StorageTest, LineBreaksInValuesKeepTheFileStructure)
{
    const QString file = Path("s.ini");
    TStorage st;
    OpenStore(st, file);
    // As the expected text shows, each line break becomes a space, so the value cannot start a
    // section or key of its own.
    st.WriteString("a", "x\n[main]\ninjected=1");
    // Reload writes pending changes and reads the file again.
    st.Reload();
    EXPECT_FALSE(st.ValueStored("injected"));
    EXPECT_EQ(st.ReadString("a", ""), QString("x [main] injected=1"));
}

TEST_F(StorageTest, AssignReloadAndFailedFlush)
{
    const QString a = Path("a.ini"), b = Path("b.ini");
    TStorage st;
    OpenStore(st, a);
    EXPECT_FALSE(QFile::exists(a));  // nothing written by opening
    st.WriteString("k", "v");
    OpenStore(st, b);  // writes a.ini
    EXPECT_EQ(ReadAll(a), QByteArray("[main]\nk=v\n\n"));
    EXPECT_EQ(st.ReadString("k", "none"), QString("none"));
    st.WriteString("k", "w");
    st.Reload();  // unsaved changes are written, not lost
    EXPECT_EQ(st.ReadString("k", ""), QString("w"));

    TStorage bad;
    // The missing folders are not created, so the write at flush fails and FlushMessage returns a
    // message.
    OpenStore(bad, Path("missing/folder/x.ini"));
    bad.WriteString("k", "v");
    EXPECT_FALSE(FlushMessage(bad).isEmpty());
}

// An unchanged value or a delete of a missing key leaves the file untouched; a real change keeps
// comments, lines before any section, other sections and duplicate keys.
TEST_F(StorageTest, KeepsCommentsAndUnknownKeysAndWritesOnlyChanges)
{
    const QString file = Path("s.ini");
    const QByteArray text = "; before any section\nstray line\n[main]\n; about a\na=1\nb=2\n"
                            "a=duplicate\n[other]\n;x\ny=z\n";
    WriteAll(file, text);
    {
        TStorage st;
        ASSERT_TRUE(OpenStore(st, file));
        EXPECT_EQ(st.ReadString("a", ""), QString("1"));
        st.WriteString("a", "1");  // the same value: no change
        st.DeleteValue("missing");
        EXPECT_EQ(FlushMessage(st), QString());
        EXPECT_EQ(ReadAll(file), text);  // not rewritten at all
        st.WriteString("b", "3");
        st.WriteString("c", "4");
    }
    // b changes in place, the new c goes to the end of main, and a blank line follows the lines
    // before the first section and each section.
    EXPECT_EQ(ReadAll(file), QByteArray("; before any section\nstray line\n\n[main]\n; about a\na=1\nb=3\n"
                                        "a=duplicate\nc=4\n\n[other]\n;x\ny=z\n\n"));
    {
        TStorage st;
        ASSERT_TRUE(OpenStore(st, file));
        st.DeleteValue("b");
    }
    EXPECT_EQ(ReadAll(file), QByteArray("; before any section\nstray line\n\n[main]\n; about a\na=1\n"
                                        "a=duplicate\nc=4\n\n[other]\n;x\ny=z\n\n"));
}

// AssignFile refuses both with an error text, without blocking on the FIFO, and the store then
// acts as unopened.
TEST_F(StorageTest, RefusesNamesThatAreNotRegularFiles)
{
    const QString folder = Path("folder.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = Path("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& name : {folder, fifo}) {
        TStorage st;
        QString error;
        EXPECT_FALSE(st.AssignFile(name, error)) << name.toStdString();  // at once, even for a FIFO
        EXPECT_TRUE(error.contains("is not a regular file")) << error.toStdString();
        st.WriteString("k", "v");
        EXPECT_EQ(st.ReadString("k", "default"), QString("default"));
        EXPECT_EQ(FlushMessage(st), QString());
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}

TEST_F(StorageTest, FoldersAndProfiles)
{
    TStorage st;
    OpenStore(st, Path("talvo.ini"));
    // StorageSubfolder creates the folder it returns; both folders end with a slash.
    EXPECT_EQ(st.StorageFolder(), dir.path() + u'/');
    const QString sub = st.StorageSubfolder("CSV Mappings");
    EXPECT_EQ(sub, dir.path() + QStringLiteral("/CSV Mappings/"));
    EXPECT_TRUE(QDir(sub).exists());
    EXPECT_EQ(st.ProfileFileName("CSV Mappings", "Bank", ".csvmap"), sub + "Bank.csvmap");

    QStringList p;
    // With no profile files the list is the first-item text if given, otherwise the fallback name
    // alone.
    st.UpdateProfileList("CSV Mappings", ".csvmap", p, "[auto]", "");
    EXPECT_EQ(p, QStringList{"[auto]"});
    st.UpdateProfileList("CSV Mappings", ".pcmap", p, "", "default");
    EXPECT_EQ(p, QStringList{"default"});

    // Default.pcmap is not listed, so the fallback stays; once mine.pcmap exists, only mine is
    // listed.
    WriteAll(sub + "Default.pcmap", "");
    st.UpdateProfileList("CSV Mappings", ".pcmap", p, "", "default");
    EXPECT_EQ(p, QStringList{"default"});
    WriteAll(sub + "mine.pcmap", "");
    st.UpdateProfileList("CSV Mappings", ".pcmap", p, "", "default");
    EXPECT_EQ(p, QStringList{"mine"});

    WriteAll(sub + "Bank.csvmap", "");
    EXPECT_TRUE(st.ProfileExists("CSV Mappings", "Bank", ".csvmap"));
    EXPECT_FALSE(st.ProfileExists("CSV Mappings", "Other", ".csvmap"));
    st.UpdateProfileList("CSV Mappings", ".csvmap", p, "[auto]", "");
    EXPECT_EQ(p, (QStringList{"[auto]", "Bank"}));
    // Another letter case of the extension is another file here: it would
    // be listed as a profile that cannot be opened.
    WriteAll(sub + "Card.CSVMAP", "");
    WriteAll(sub + "Other.pcMap", "");
    EXPECT_FALSE(st.ProfileExists("CSV Mappings", "Card", ".csvmap"));
    st.UpdateProfileList("CSV Mappings", ".csvmap", p, "[auto]", "");
    EXPECT_EQ(p, (QStringList{"[auto]", "Bank"}));
    st.UpdateProfileList("CSV Mappings", ".pcmap", p, "", "default");
    EXPECT_EQ(p, QStringList{"mine"});

    WriteAll(sub + "Mapping1.csvmap", "");
    // Mapping1.csvmap exists, so the next free name for the base Mapping is Mapping2.
    EXPECT_EQ(st.NewProfileName("CSV Mappings", "Mapping", ".csvmap"), QString("Mapping2"));
}

// oldXdg is taken before SetUp changes the variable; TearDown frees the shared stores first, then
// restores it, or unsets it when qgetenv gave a null array.
class PlacementTest : public StorageTest {
protected:
    QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    void SetUp() override { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    void TearDown() override
    {
        FreeStorages();
        if (oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldXdg);
    }
};

TEST_F(PlacementTest, FirstStartUsesTheMakerFolder)
{
    EXPECT_EQ(ApplicationSupportFolder(), dir.path() + u'/');
    InitStores("talvo");
    // With no files yet, both stores go into a subfolder that InitStores creates.
    EXPECT_EQ(AppStorage().FileName(), dir.path() + "/Brivent/talvo.ini");
    EXPECT_EQ(CompanyStorage().FileName(), dir.path() + "/Brivent/brivent.ini");
    EXPECT_TRUE(QDir(dir.path() + "/Brivent").exists());
    AppStorage().WriteString("k", "v");
    CompanyStorage().WriteString("cin", "id");
    FreeStorages();  // freeing writes the files
    EXPECT_TRUE(QFile::exists(dir.path() + "/Brivent/talvo.ini"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/Brivent/brivent.ini"));
}

TEST_F(PlacementTest, AFileDirectlyThereKeepsBeingUsed)
{
    // A company file directly in the config home stays in use there; the program file still goes
    // to the subfolder.
    WriteAll(Path("brivent.ini"), "[main]\ncin=abc\n");
    InitStores("talvo");
    EXPECT_EQ(AppStorage().FileName(), dir.path() + "/Brivent/talvo.ini");
    EXPECT_EQ(CompanyStorage().FileName(), dir.path() + "/brivent.ini");
    EXPECT_EQ(CompanyStorage().ReadString("cin", ""), QString("abc"));
    AppStorage().WriteString("k", "v");
    FreeStorages();

    QDir(dir.path()).rename("Brivent/talvo.ini", "talvo.ini");
    InitStores("talvo");
    EXPECT_EQ(AppStorage().FileName(), dir.path() + "/talvo.ini");
}

TEST_F(PlacementTest, UnsetConfigHomeFallsBackToHomeConfig)
{
    qunsetenv("XDG_CONFIG_HOME");
    // Unset, the folder is .config under the home directory.
    EXPECT_EQ(ApplicationSupportFolder(), QDir::homePath() + "/.config/");
    qputenv("XDG_CONFIG_HOME", "relative/path");  // not absolute: ignored
    EXPECT_EQ(ApplicationSupportFolder(), QDir::homePath() + "/.config/");
}

}  // namespace
