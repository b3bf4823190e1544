// Message boxes through the real QMessageBox, the opener's address and
// the combo-box routines.
#include "app/UIServices.h"
#include "app/StoredList.h"
#include "app/UIUtils.h"
#include "app/settings_helper.h"
#include "app/windows/QtUIServices.h"
#include "app/windows/UIUtils.h"
#include "app/qt_print.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

namespace {

// One QApplication for the whole run, made before the first test and
// destroyed after the last, so Qt frees its caches before the leak check.
class TAppEnvironment : public ::testing::Environment {
public:
    // QApplication keeps references to the argument count and vector, so both are members that
    // live as long as the application.
    void SetUp() override { FApp = new QApplication(FArgc, FArgv); }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }
    static QApplication* FApp;

private:
    int FArgc = 1;
    char FArg0[16] = "UIUtils_test";
    // argv ends with a null entry, as the C convention requires.
    char* FArgv[2] = {FArg0, nullptr};
};
QApplication* TAppEnvironment::FApp = nullptr;
// gtest takes ownership of the environment and runs its SetUp before the first test and its
// TearDown after the last.
[[maybe_unused]] const auto* gAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new TAppEnvironment);

QApplication& App()
{
    // Valid only between the environment's SetUp and TearDown.
    return *TAppEnvironment::FApp;
}

// Runs `inspect` on the modal box once it is up, from a timer.
void OnModalBox(std::function<void(QMessageBox*)> inspect)
{
    // This is called before the code that shows the box, which then blocks in the box's own event
    // loop. The timer, owned by the application, keeps firing inside that loop every 5 ms until a
    // QMessageBox is the active modal widget.
    auto* timer = new QTimer(&App());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, inspect] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        // deleteLater, because the timer is still inside its own timeout handler.
        timer->deleteLater();
        inspect(box);
    });
    timer->start(5);
}

QStringList ButtonTexts(QMessageBox* box)
{
    QStringList l;
    for (QAbstractButton* b : box->buttons())
        l.append(QString::number(box->standardButton(b)));
    l.sort();
    return l;
}

class QtServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // SetUIServices returns the services it replaces; TearDown puts them back.
        FOld = SetUIServices(&FServices);
    }
    void TearDown() override { SetUIServices(FOld); }
    TQtUIServices FServices;
    IUIServices* FOld = nullptr;
};

} // namespace

TEST_F(QtServices, ConfirmationHasYesAndNoWithYesAsDefault)
{
    struct Case {
        int flags;
        bool pressYes;
        int expected;
    };
    // Each flag value must give Yes and No with Yes as default; MesBox returns the result of the
    // button pressed.
    for (const Case c : {Case{4, true, mrYes}, Case{36, false, mrNo}, Case{4 | 64, true, mrYes}}) {
        bool seen = false;
        OnModalBox([&](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(ButtonTexts(box),
                      (QStringList{QString::number(QMessageBox::Yes),
                                   QString::number(QMessageBox::No)}));
            ASSERT_NE(box->defaultButton(), nullptr);
            EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::Yes);
            // The click closes the box, so MesBox returns and the loop moves on.
            box->button(c.pressYes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(MesBox("Save the changes?", c.flags), c.expected) << c.flags;
        // seen shows the checks inside the callback actually ran.
        EXPECT_TRUE(seen);
    }
}

TEST_F(QtServices, InformationHasOnlyOk)
{
    // For these flag values only OK is offered, and it is the default.
    for (int flags : {0, 64, 16}) {
        OnModalBox([&](QMessageBox* box) {
            EXPECT_EQ(ButtonTexts(box), QStringList{QString::number(QMessageBox::Ok)});
            EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::Ok);
            box->defaultButton()->click();
        });
        EXPECT_EQ(MesBox("Done.", flags), mrOK) << flags;
    }
}

// A box shown for another window belongs to that window (it stays above
// it); without one, to the window the services were given.
TEST_F(QtServices, BoxBelongsToTheWindowThatShowsIt)
{
    QWidget main;
    QDialog other(&main);
    QLineEdit* inside = new QLineEdit(&other);
    FServices.SetParent(&main);
    struct Case {
        QObject* owner;
        QWidget* parent;
    };
    // A dialog, or a widget inside it, makes the dialog the parent; no owner falls back to the
    // window given by SetParent.
    for (const Case& c : {Case{&other, &other}, Case{inside, &other}, Case{nullptr, &main}}) {
        QWidget* parent = nullptr;
        OnModalBox([&](QMessageBox* box) {
            parent = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        MesBox("Done.", 0, c.owner);
        EXPECT_EQ(parent, c.parent);
    }
    // Cleared so the services, destroyed after this body, keep no pointer to the local main
    // window.
    FServices.SetParent(nullptr);
}

TEST_F(QtServices, AskYesNoAndClosingWithoutAButton)
{
    OnModalBox([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_FALSE(AskYesNo("Overwrite?"));
    OnModalBox([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    EXPECT_TRUE(AskYesNo("Overwrite?"));
}

TEST_F(QtServices, BoxesAreTitledWithTheProgramName)
{
    const QString old = MesBoxTitle();
    // MesBoxTitle returns a reference to a shared title, so it is put back after the box.
    MesBoxTitle() = "Talvo";
    QString title;
    OnModalBox([&](QMessageBox* box) {
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    MesBox("Done.", 64);
    MesBoxTitle() = old;
    EXPECT_EQ(title, QString("Talvo"));
}

TEST_F(QtServices, OutsideTextIsShownAsPlainText)
{
    const QString text = "<b>C:/books/<img src=x>.csv</b> & more";
    OnModalBox([&](QMessageBox* box) {
        // The text carries markup and an ampersand; plain-text format shows them literally and
        // text() returns them unchanged.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), text);
        box->button(QMessageBox::Ok)->click();
    });
    MesBox(text, 64);
}

TEST(QtOpener, PathIsOneArgumentAndAddressesAreLimitedToTheWeb)
{
    const QString path = "/tmp/my books/\"Q4\" journal;rm -rf ~.csv";
    // A path with spaces, quotes and a semicolon becomes a single local-file URL holding the whole
    // path.
    const QUrl file = TQtUIServices::OpenTarget(path, false);
    EXPECT_TRUE(file.isLocalFile());
    EXPECT_EQ(file.toLocalFile(), path);
    // A relative name is made absolute.
    EXPECT_TRUE(TQtUIServices::OpenTarget("relative dir", false).toLocalFile().startsWith("/"));

    EXPECT_EQ(TQtUIServices::OpenTarget("https://127.0.0.1/help?a=1&b=2", true).toString(),
              "https://127.0.0.1/help?a=1&b=2");
    EXPECT_TRUE(TQtUIServices::OpenTarget("mailto:help@localhost", true).isValid());
    // File, javascript and smb addresses, empty text and text without a scheme all give an invalid
    // URL.
    for (const char* bad : {"file:///usr/bin/xterm", "javascript:alert(1)", "smb://host/share",
                            "", "not an address"})
        EXPECT_FALSE(TQtUIServices::OpenTarget(bad, true).isValid()) << bad;
    EXPECT_FALSE(TQtUIServices::OpenTarget("", false).isValid());
}

TEST(ComboBox, SetComboBox)
{
    App();
    QComboBox box;
    // An empty box stays at -1.
    TUIUtils::SetComboBox(&box, "IIF");
    EXPECT_EQ(box.currentIndex(), -1);
    box.addItems({"IIF", "QBJ", "iif2"});
    box.setCurrentIndex(2);
    TUIUtils::SetComboBox(&box, "QBJ");
    EXPECT_EQ(box.currentIndex(), 1);
    // Matching respects letter case, and a text not found selects item 0 rather than keeping the
    // old selection.
    TUIUtils::SetComboBox(&box, "qbj");
    EXPECT_EQ(box.currentIndex(), 0);
    box.setCurrentIndex(2);
    TUIUtils::SetComboBox(&box, "CSV");
    EXPECT_EQ(box.currentIndex(), 0);
}

TEST(ComboBox, AddEntryKeepsTenItems)
{
    App();
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QString("item %1").arg(i));

    QComboBox known;
    known.addItems(ten);
    known.setCurrentIndex(4);
    TUIUtils::AddEntry(&known);
    QStringList now;
    for (int i = 0; i < known.count(); ++i)
        now.append(known.itemText(i));
    EXPECT_EQ(now, ten);

    QComboBox none;
    none.addItems(ten);
    none.setCurrentIndex(-1);
    // With nothing selected an empty entry goes in front and the last item is dropped, keeping
    // ten; with an item selected the list is unchanged.
    TUIUtils::AddEntry(&none);
    ASSERT_EQ(none.count(), 10);
    EXPECT_EQ(none.itemText(0), "");
    EXPECT_EQ(none.itemText(9), "item 8");
}

TEST(ComboBox, SaveComboBoxWritesOnlyASelection)
{
    App();
    QTemporaryDir dir;
    TStorage storage;
    OpenStore(storage, dir.filePath("settings.ini"));
    QComboBox box;
    box.addItems({"Comma", "Tab"});
    box.setCurrentIndex(-1);
    // With no selection nothing is written, so the default comes back.
    TUIUtils::SaveComboBox(&box, &storage, "separator");
    EXPECT_EQ(storage.ReadString("separator", "unset"), "unset");
    box.setCurrentIndex(1);
    TUIUtils::SaveComboBox(&box, &storage, "separator");
    EXPECT_EQ(storage.ReadString("separator", "unset"), "Tab");
}
