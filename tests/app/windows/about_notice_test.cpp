// The first-run notice and the about window, shown modally and closed
// from a timer.
#include "app/windows/support/WindowTestSupport.h"

#include "app/app.h"
#include "app/windows/fm_form_about.h"
#include "app/windows/talvo_fm_form_firstnotice.h"
#include "app/qt_print.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using Notice = WindowTest;

TEST_F(Notice, SizeFollowsTheMainWindowAndAnswerIsTheBox)
{
    // With no main window the notice has a fixed size; otherwise it takes 70 percent of the main
    // window's width and 80 percent of its height, so 1000x700 gives 700x560.
    EXPECT_EQ(TConverterFirstNotice::NoticeSize(nullptr), QSize(300, 200));
    const QSize main(1000, 700);
    EXPECT_EQ(TConverterFirstNotice::NoticeSize(&main), QSize(700, 560));

    QMainWindow mainWindow;
    mainWindow.resize(1000, 700);
    mainWindow.show();
    QString caption, text;
    QSize size;
    int memoHeight = 0;
    OnModalWindow([&](QWidget* w) {
        auto* n = qobject_cast<TConverterFirstNotice*>(w);
        ASSERT_TRUE(n);
        caption = n->windowTitle();
        size = n->size();
        text = n->memo->text();
        memoHeight = n->memo->minimumHeight();
        EXPECT_TRUE(n->ckShowNextTime->isChecked());
        n->btOpenGuide->click();  // opens the guide; the notice stays
        EXPECT_TRUE(n->isVisible());
        SaveScreenshot(n, "first-run-notice");
        n->ckShowNextTime->setChecked(false);
        n->btCloseForm->click();
    });
    // Show returns the show-next-time tick as it was when the notice closed: cleared here, so
    // false; left ticked below, so true.
    EXPECT_FALSE(TConverterFirstNotice::Show());
    EXPECT_EQ(caption, QString("Talvo (4.0.282)"));
    EXPECT_EQ(size, QSize(700, 560));
    EXPECT_EQ(memoHeight, 390);
    EXPECT_TRUE(text.startsWith("IMPORTANT! Please read below.<br/>\nWhen converting CSV or Excel files:<br/><ul>"));
    EXPECT_TRUE(text.contains("https://www.brivent.com/downloads/qbj-sample.csv"));
    // The guide button is the only opening recorded, and it opens the manual's address.
    ASSERT_EQ(Fake().Opened.size(), 1);
    EXPECT_EQ(Fake().Opened[0].Target, MyApp().ManualURL());
    EXPECT_TRUE(Fake().Opened[0].IsAddress);

    OnModalWindow([&](QWidget* w) { qobject_cast<TConverterFirstNotice*>(w)->btCloseForm->click(); });
    EXPECT_TRUE(TConverterFirstNotice::Show());
}

TEST_F(Notice, AboutShowsNameVersionAddressAndCopyright)
{
    // One year when both are equal, a range otherwise.
    EXPECT_EQ(TfmAbout::GetCopyright(2008, 2008), QString::fromUtf8("Copyright © 2008 Brivent"));
    EXPECT_EQ(TfmAbout::GetCopyright(2008, 2026), QString::fromUtf8("Copyright © 2008-2026 Brivent"));

    QString text;
    OnModalWindow([&](QWidget* w) {
        auto* a = qobject_cast<TfmAbout*>(w);
        ASSERT_TRUE(a);
        text = a->memo->toPlainText();
        EXPECT_TRUE(a->memo->isReadOnly());
        EXPECT_TRUE(a->Memo1->toPlainText().isEmpty());
        SaveScreenshot(a, "about-window");
        a->accept();
    });
    TfmAbout::ShowForm();
    EXPECT_EQ(text, QStringList({"Talvo (4.0.282)", "", MyApp().ProductURL(), "", TfmAbout::GetCopyright(2008), ""})
                        .join("\n"));
}

TEST_F(Notice, AboutOpensAControlsHintOrTheCaptionAsAnAddress)
{
    TfmAbout about;
    about.setWindowTitle("https://example.org/about");
    QLabel link(&about);
    link.setToolTip("https://example.org/talvo");
    // wwwClick opens the control's tooltip when it has one and the window title otherwise, also
    // for a null control; every opening is flagged as an address.
    about.wwwClick(&link);
    link.setToolTip(QString());
    about.wwwClick(&link);
    about.wwwClick(nullptr);
    ASSERT_EQ(Fake().Opened.size(), 3);
    EXPECT_EQ(Fake().Opened[0].Target, "https://example.org/talvo");
    EXPECT_EQ(Fake().Opened[1].Target, "https://example.org/about");
    EXPECT_EQ(Fake().Opened[2].Target, "https://example.org/about");
    for (const auto& o : Fake().Opened)
        EXPECT_TRUE(o.IsAddress);
}

}  // namespace
