// A file with a line wider than a table can be, chosen in the main window:
// its message is shown, nothing of it is loaded, and the window goes on.
#include "app/windows/support/WindowTestSupport.h"

#include "app/Converter.h"
#include "app/windows/talvo_fm_form_main.h"

#include <QPushButton>

namespace {

class MainWindowWide : public WindowTest {
protected:
    QApplication& app = TestApp();
};

TEST_F(MainWindowWide, ALineWiderThanATableIsRefusedAndTheWindowGoesOn)
{
    WriteFileBytes(Path("wide.csv"), "Date,Amount\n1" + QByteArray(16384, ',') + "\n");
    WriteFileBytes(Path("good.csv"), "Date,Amount,Memo\n01/15/2024,10.00,rent\n");
    auto w = MakeWindow();
    w->show();
    TConverter& c = w->Converter();

    Fake().OpenAnswers.enqueue({Path("wide.csv")});
    w->btBrowse->click();
    ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
    EXPECT_EQ(Fake().BoxTexts(),
              QStringList{"wide.csv: Line 2 has 16385 fields, more than the 16384 columns a table can "
                          "have; nothing was read. Check that the field separator is right, or split the "
                          "table into parts of at most 16384 columns."});
    EXPECT_EQ(c.transactions.Count(), 0);
    EXPECT_TRUE(c.Source.IsEmpty());
    EXPECT_TRUE(w->btBrowse->isEnabled());

    // The next file loads as usual.
    Fake().OpenAnswers.enqueue({Path("good.csv")});
    w->btBrowse->click();
    ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
    EXPECT_EQ(c.transactions.Count(), 1);
    EXPECT_EQ(Fake().Boxes.size(), 1);
}

}  // namespace
