// Routines of the main window that no control calls yet: the recent
// entries of a combo box, the PDF panel's progress driven by a statement
// read, the PDF library choice, and the Source view of statement files.
#include "app/windows/support/WindowTestSupport.h"

#include "app/Converter.h"
#include "app/windows/TransactionsGrid.h"
#include "app/windows/talvo_fm_form_main.h"
#include "app/qt_print.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

using MainWindowUnbound = WindowTest;

QStringList Items(const QComboBox& c)
{
    QStringList l;
    for (int i = 0; i < c.count(); ++i)
        l.append(c.itemText(i));
    return l;
}

TEST_F(MainWindowUnbound, SaveDropDownKeepsTenRecentEntries)
{
    QComboBox box;
    box.setEditable(true);
    auto enter = [&](const QString& text) {
        box.setEditText(text);
        TfmMain::SaveDropDown(&box);
    };
    enter("  first  ");
    EXPECT_EQ(Items(box), QStringList{"first"});
    enter("");
    enter("   ");
    enter("first");  // listed already
    EXPECT_EQ(Items(box), QStringList{"first"});
    enter("First");  // another entry: letter case counts
    EXPECT_EQ(Items(box), (QStringList{"First", "first"}));
    for (int i = 1; i <= 9; ++i)
        enter(QString("e%1").arg(i));
    // Eleven entries made: the oldest went.
    ASSERT_EQ(box.count(), 10);
    EXPECT_EQ(box.itemText(0), "e9");
    EXPECT_EQ(box.itemText(9), "First");
    TfmMain::SaveDropDown(nullptr);
}

TEST_F(MainWindowUnbound, AStatementReadDrivesThePDFProgressAndItsStop)
{
    auto w = MakeWindow();
    TConverter& c = w->Converter();
    bool cancel = false;
    c.ParseCallback(1, "Page 1 of 4", 25, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(w->laPDFProgress->text(), "Page 1 of 4");
    EXPECT_EQ(w->PDFProgress->value(), 25);
    // The same text again leaves the bar where it was.
    c.ParseCallback(1, "Page 1 of 4", 40, cancel);
    EXPECT_EQ(w->PDFProgress->value(), 25);
    c.ParseCallback(1, "Page 2 of 4", 50, cancel);
    EXPECT_EQ(w->PDFProgress->value(), 50);
    w->PDFLoadStop->click();
    c.ParseCallback(1, "Page 3 of 4", 75, cancel);
    EXPECT_TRUE(cancel);
    // A new progress clears the stop request.
    w->InitPDFProgress();
    cancel = false;
    c.ParseCallback(1, "Page 1 of 2", 50, cancel);
    EXPECT_FALSE(cancel);
}

TEST_F(MainWindowUnbound, PDFLibraryChangeReloadsOnlyAPDF)
{
    WriteFileBytes(Path("j.csv"), "Entry,Date,Account,Debit,Credit\n1,01/15/2024,Cash,10.00,\n"
                                  "1,01/15/2024,Sales,,10.00\n");
    auto w = MakeWindow();
    w->edFileName->setText(Path("j.csv"));
    w->Converter().LoadSelectedFile(Path("j.csv"));
    ASSERT_EQ(w->Converter().transactions.Count(), 2);
    // A delimited file stays loaded.
    w->PDFLibraryChange();
    EXPECT_EQ(w->Converter().transactions.Count(), 2);
    // A PDF is read again (which reads nothing from it), as "Apply" does.
    WriteFileBytes(Path("s.pdf"), "%PDF-1.4\n");
    w->edFileName->setText(Path("s.pdf"));
    w->PDFLibraryChange();
    EXPECT_EQ(w->Converter().transactions.Count(), 0);
    EXPECT_TRUE(w->InputPDF->isVisibleTo(w.get()));
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join(" | ").toStdString();
}

TEST_F(MainWindowUnbound, TheSourceViewShowsAStatementAfterTheDelimitedLines)
{
    WriteFileBytes(Path("j.csv"), "Entry,Date,Account,Debit,Credit\n1,01/15/2024,Cash,10.00,\n");
    WriteFileBytes(Path("s.qif"), "!Type:Bank\nD15/01/2024\nT-5.00\nPCoffee\n^\n");
    auto w = MakeWindow();
    // The QIF panel's date order is the one a QIF file is read in.
    w->QIFInputDateFormat->setCurrentText("D/M/Y");
    w->CSVInputDateFormat->setCurrentText("M/D/Y");
    w->edFileName->setText(Path("j.csv"));
    w->ApplyCSVInputSettingsClick();
    ASSERT_EQ(w->Converter().transactions.Count(), 1);
    ASSERT_TRUE(w->Converter().LoadFile(Path("s.qif"), ".qif"));
    EXPECT_EQ(w->SourceModel->Lines(),
              (QStringList{"Entry,Date,Account,Debit,Credit", "1,01/15/2024,Cash,10.00,", "!Type:Bank",
                           "D15/01/2024", "T-5.00", "PCoffee", "^"}));
    ASSERT_EQ(w->Converter().transactions.Count(), 2);
    EXPECT_EQ(w->Converter().transactions[1]->Payee(), "Coffee");
    EXPECT_EQ(rtl::DateOf(w->Converter().transactions[1]->Date()), rtl::EncodeDate(2024, 1, 15));
    // A re-parse reads the delimited lines only, and the view keeps both.
    w->Converter().ReloadLoadedCSVFile();
    EXPECT_EQ(w->Converter().transactions.Count(), 1);
    EXPECT_EQ(w->SourceModel->Lines().size(), 7);
    // Emptying the Source view takes the statement too.
    w->Converter().ClearSourceView();
    EXPECT_TRUE(w->SourceModel->Lines().isEmpty());
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join(" | ").toStdString();
}

}  // namespace
