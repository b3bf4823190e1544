// The main window's start with a settings file it cannot use: the reason
// is said in an information box, as the command line writes it.
#include "app/windows/support/WindowTestSupport.h"

#include "app/settings_helper.h"
#include "app/windows/talvo_fm_form_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using MainWindowSettings = WindowTest;

TEST_F(MainWindowSettings, ARefusedSettingsFileIsSaidAtStart)
{
    // A folder in the place of each settings file.
    QDir().mkpath(SettingsFile());
    QDir().mkpath(home.path() + "/config/Brivent/brivent.ini");
    auto w = MakeWindow();
    ASSERT_EQ(Fake().Boxes.size(), 1);
    const QString text = Fake().Boxes[0].Text;
    EXPECT_TRUE(text.contains("The settings file \"" + SettingsFile() + "\" is not a regular file")) << text.toStdString();
    EXPECT_TRUE(text.contains("brivent.ini")) << text.toStdString();
    EXPECT_TRUE(text.contains("neither read from nor written to")) << text.toStdString();
    EXPECT_FALSE(Fake().Boxes[0].Confirmation);
    w->close();
    w.reset();
    FreeStorages();
    EXPECT_TRUE(QFileInfo(SettingsFile()).isDir());
}

TEST_F(MainWindowSettings, AUsableSettingsFileSaysNothing)
{
    WriteSettings({"outputtab=0"});
    auto w = MakeWindow();
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join(" | ").toStdString();
}

}  // namespace
