// The message-box and opener routines hand their texts to the installed
// services unchanged; the scripted fake stands in for the desktop.
#include "app/FakeUIServices.h"
#include "app/UIUtils.h"
#include "app/qt_print.h"

#include <gtest/gtest.h>

TEST(UIUtils, BoxesAndOpenersGoThroughTheServices)
{
    TFakeUIServicesScope scope;
    TFakeUIServices& fake = scope.Fake;
    // The fake hands out queued answers one box at a time. The fourth box finds the queue empty
    // and gets mrNone.
    fake.BoxAnswers << mrYes << mrNo << mrOK;
    // The boxes shown with 4 are recorded as confirmations and the one with 64 is not, as the
    // checks on Boxes below confirm.
    EXPECT_EQ(MesBox("first", 4), mrYes);
    // AskYesNo takes mrNo from the queue and therefore answers false.
    EXPECT_FALSE(AskYesNo("second"));
    EXPECT_EQ(MesBox("third", 64), mrOK);
    EXPECT_EQ(MesBox("unanswered", 64), mrNone);
    ASSERT_EQ(fake.Boxes.size(), 4);
    EXPECT_TRUE(fake.Boxes[0].Confirmation);
    EXPECT_TRUE(fake.Boxes[1].Confirmation);
    EXPECT_FALSE(fake.Boxes[2].Confirmation);
    EXPECT_EQ(fake.BoxTexts(), (QStringList{"first", "second", "third", "unanswered"}));

    // The spaces and quotes must reach the fake untouched, with no quoting added.
    const QString path = "/tmp/my books/\"Q4\" journal.iif";
    TFNCUI::OpenFile(path);
    OpenURL("https://127.0.0.1/guide");
    ASSERT_EQ(fake.Opened.size(), 2);
    EXPECT_EQ(fake.Opened[0].Target, path);
    EXPECT_FALSE(fake.Opened[0].IsAddress);
    EXPECT_EQ(fake.Opened[1].Target, "https://127.0.0.1/guide");
    EXPECT_TRUE(fake.Opened[1].IsAddress);
}

TEST(UIUtils, WithoutServicesNothingIsShown)
{
    // With no TFakeUIServicesScope installed, nothing is shown: the box gives mrNone, the question
    // false and the file dialog an empty list.
    EXPECT_EQ(MesBox("nobody sees this", 4), mrNone);
    EXPECT_FALSE(AskYesNo("nobody answers"));
    EXPECT_TRUE(UIServices().OpenFileNames("t", "", "", "", true).isEmpty());
}
