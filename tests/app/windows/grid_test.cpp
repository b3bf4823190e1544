// The transactions grid of the main window: columns per output tab, cell
// edits, sorting, the header check box and the popup commands.
#include "app/windows/support/WindowTestSupport.h"

#include "app/ParsedTransactionView.h"
#include "app/windows/TransactionsGrid.h"
#include "app/windows/talvo_fm_form_main.h"
#include "app/qt_print.h"
#include "model/rtl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>

namespace {

class Grid : public WindowTest {
protected:
    std::unique_ptr<TfmMain> w;
    void Load(const QString& file)
    {
        QFile::copy(file, Path(QFileInfo(file).fileName()));
        w = MakeWindow({Path(QFileInfo(file).fileName())});
        w->resize(1000, 640);
        w->show();
    }
    QAbstractItemModel* Model() { return w->gridT1->model(); }
    int Column(const QString& caption) { return int(w->GridModel->Columns().indexOf(caption)); }
    QString Cell(int row, const QString& caption) { return Model()->index(row, Column(caption)).data().toString(); }
    QStringList ColumnTexts(const QString& caption)
    {
        QStringList l;
        for (int r = 0; r < Model()->rowCount(); ++r)
            l.append(Cell(r, caption));
        return l;
    }
    void SelectRows(const QList<int>& rows)
    {
        w->gridT1->clearSelection();
        for (int r : rows)
            w->gridT1->selectionModel()->select(Model()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void Popup(const QString& text)
    {
        for (QAction* a : w->PopupViewT->actions())
            if (a->text() == text) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no popup item " << text.toStdString();
    }
};

TEST_F(Grid, ColumnsFollowTheOutputTabAndKeepTheirWidths)
{
    Load(AppData("journal.csv"));
    EXPECT_EQ(w->GridModel->Columns(),
              (QStringList{"Row #", "Date", "Entry No.", "Is adjustment?", "Account Name", "Debit", "Credit", "Memo",
                           "Name (Payee/r)", "Name Type", "Billable?", "Class"}));
    EXPECT_EQ(Model()->rowCount(), 6);
    EXPECT_EQ(Cell(0, "Account Name"), QString("Checking"));
    EXPECT_EQ(Cell(0, "Credit"), QString("100.00"));
    EXPECT_TRUE(Cell(0, "Debit").isEmpty());
    EXPECT_EQ(Cell(2, "Debit"), QString("1,250.50"));
    EXPECT_EQ(Cell(0, "Date"), QString("01/15/2024"));
    w->ShowDates->setCurrentText("YYYY-MM-DD");
    EXPECT_EQ(Cell(0, "Date"), QString("2024-01-15"));
    w->ShowDates->setCurrentText("DD.MM.YYYY");
    EXPECT_EQ(Cell(0, "Date"), QString("15.01.2024"));
    // The row column carries the selection check box and is right-aligned.
    EXPECT_EQ(Model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(Model()->index(0, 0).data().toString(), QString("1"));
    // A memo longer than its caption widened its column during the load.
    EXPECT_GT(w->gridT1->columnWidth(Column("Memo")),
              w->gridT1->fontMetrics().horizontalAdvance("Office supplies"));

    w->gridT1->setColumnWidth(Column("Memo"), 333);
    w->tsOutput->setCurrentWidget(w->tsQBJ);
    EXPECT_EQ(w->GridModel->Columns().size(), 14);
    EXPECT_EQ(Column("Account #"), 5);
    EXPECT_EQ(w->gridT1->columnWidth(Column("Memo")), 333);
    w->gridT1->setColumnWidth(Column("Memo"), 222);
    w->tsOutput->setCurrentWidget(w->tsIIF);
    EXPECT_EQ(w->GridModel->Columns().size(), 12);
    EXPECT_EQ(w->gridT1->columnWidth(Column("Memo")), 222);
    SaveScreenshot(w.get(), "main-window-grid");
}

TEST_F(Grid, EditsGoThroughTheViewModelAndReadOnlyCellsTakeNoEditor)
{
    Load(AppData("journal.csv"));
    struct Case {
        const char* caption;
        bool editable;
    };
    const Case cases[] = {{"Row #", false},        {"Date", true},      {"Entry No.", true}, {"Is adjustment?", false},
                          {"Account Name", false}, {"Debit", true},     {"Credit", true},    {"Memo", true},
                          {"Name (Payee/r)", true}, {"Billable?", false}, {"Class", true}};
    for (const Case& c : cases)
        EXPECT_EQ(bool(Model()->flags(Model()->index(0, Column(c.caption))) & Qt::ItemIsEditable), c.editable)
            << c.caption;
    EXPECT_TRUE(Model()->flags(Model()->index(0, 0)) & Qt::ItemIsUserCheckable);

    TParsedTransaction* T = w->Converter().transactions[1];
    ASSERT_TRUE(Model()->setData(Model()->index(1, Column("Debit")), "12.50", Qt::EditRole));
    EXPECT_EQ(T->AmountOut(), 12.5);
    EXPECT_EQ(Cell(1, "Debit"), QString("12.50"));
    ASSERT_TRUE(Model()->setData(Model()->index(1, Column("Memo")), "changed", Qt::EditRole));
    EXPECT_EQ(T->Memo(), QString("changed"));
    // A read-only cell refuses the write instead of dropping the text.
    EXPECT_FALSE(Model()->setData(Model()->index(1, Column("Account Name")), "Other", Qt::EditRole));
    EXPECT_EQ(Cell(1, "Account Name"), QString("Office Expense"));
    // Rows outside the list take nothing.
    EXPECT_FALSE(Model()->setData(Model()->index(99, Column("Memo")), "x", Qt::EditRole));

    // Return starts editing the current cell.
    w->gridT1->setCurrentIndex(Model()->index(2, Column("Memo")));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->gridT1, &press);
    auto* editor = qobject_cast<QLineEdit*>(w->gridT1->indexWidget(Model()->index(2, Column("Memo"))));
    EXPECT_TRUE(editor || w->gridT1->findChild<QLineEdit*>());
}

// A typed amount or date that does not read puts the old value back and
// says so once the editor has closed, naming the text and the value kept;
// the lines count as unchanged.
TEST_F(Grid, AnEditThatDoesNotReadIsSaidAndKeepsTheValue)
{
    Load(AppData("journal.csv"));
    const int row = w->Converter().transactions[2]->Row();
    struct Case {
        const char* caption;
        const char* text;
        const char* kept;
        const char* message;
    };
    const Case cases[] = {
        {"Debit", "1e3", "1,250.50", "\"1e3\" does not read as an amount, so Debit stays 1,250.50."},
        {"Debit", "1.2.3", "1,250.50", "\"1.2.3\" does not read as an amount, so Debit stays 1,250.50."},
        {"Credit", "abc", "", "\"abc\" does not read as an amount, so Credit stays empty."},
        {"Date", "13/45/2024", "01/16/2024", "\"13/45/2024\" does not read as a date, so Date stays 01/16/2024."},
    };
    bool edited = false;
    QObject::connect(w->GridModel, &TTransactionsModel::Edited, w.get(), [&] { edited = true; });
    for (const Case& c : cases) {
        Fake().Boxes.clear();
        EXPECT_FALSE(Model()->setData(Model()->index(2, Column(c.caption)), c.text, Qt::EditRole)) << c.text;
        EXPECT_EQ(Cell(2, c.caption), QString(c.kept)) << c.text;
        ASSERT_TRUE(WaitFor([&] { return !Fake().Boxes.isEmpty(); })) << c.text;
        ASSERT_EQ(Fake().Boxes.size(), 1) << c.text;
        EXPECT_EQ(Fake().Boxes[0].Text, QStringLiteral("Row %1: ").arg(row) + c.message);
        EXPECT_FALSE(Fake().Boxes[0].Confirmation);
    }
    EXPECT_FALSE(edited);

    // Typed into the cell's editor and committed with Return: one message.
    Fake().Boxes.clear();
    const QModelIndex debit = Model()->index(2, Column("Debit"));
    w->gridT1->setFocus();
    w->gridT1->setCurrentIndex(debit);
    w->gridT1->edit(debit);
    auto* editor = qobject_cast<QLineEdit*>(w->gridT1->indexWidget(debit));
    if (!editor)
        editor = w->gridT1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("1e3");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    ASSERT_TRUE(WaitFor([&] { return !Fake().Boxes.isEmpty(); }));
    Pump(50);
    ASSERT_EQ(Fake().Boxes.size(), 1);
    EXPECT_TRUE(Fake().Boxes[0].Text.contains("\"1e3\"")) << Fake().Boxes[0].Text.toStdString();
    EXPECT_EQ(Cell(2, "Debit"), QString("1,250.50"));
    EXPECT_EQ(w->Converter().transactions[2]->AmountOut(), 1250.5);
    EXPECT_FALSE(edited);
}

// Records the longest text the grid lays out in a cell it draws.
class TLaidOutText : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable qsizetype Longest = 0;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        Longest = std::max(Longest, option->text.size());
    }
};

// A memo of megabytes is shown cut as a long source line is, so that
// neither the load's width measuring nor a paint lays out the whole text;
// the line keeps it whole: its edit text, Ctrl+C and the output. It opens
// no editor (one would lay out the whole text, one holding the cut text
// would write it back), and a message says so.
TEST_F(Grid, AHugeCellIsShownCutAndKeptWhole)
{
    rtl::SeparatorGuard guard;
    rtl::Settings().DecimalSeparator = u'.';
    rtl::Settings().ThousandSeparator = u',';
    const QString memo = QString(5 << 20, u'x') + "end";
    WriteFileBytes(Path("huge.csv"), ("Date,Account,Debit,Credit,Memo\r\n01/15/2024,Checking,,100.00," + memo +
                                      "\r\n01/15/2024,Sales,100.00,,Deposit\r\n")
                                         .toUtf8());
    w = MakeWindow({Path("huge.csv")});
    ASSERT_EQ(Model()->rowCount(), 2);
    const int column = Column("Memo");
    const QModelIndex cell = Model()->index(0, column);
    const QString shown = QString(4000, u'x') + QChar(0x2026) + " (5,238,883 more characters)";
    // (Compared as truth values: a failure prints no megabytes.)
    EXPECT_TRUE(cell.data().toString() == shown) << cell.data().toString().size();
    EXPECT_TRUE(cell.data(Qt::EditRole).toString() == memo);
    EXPECT_EQ(Cell(1, "Memo"), QString("Deposit"));
    // The load measured the column by the text shown.
    EXPECT_EQ(w->gridT1->columnWidth(column), w->gridT1->fontMetrics().horizontalAdvance(shown) + 20);

    w->resize(1000, 640);
    w->show();
    w->gridT1->setFocus();
    w->gridT1->setCurrentIndex(cell);
    auto* copy = w->gridT1->findChild<QAction*>("acCopyCell");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    copy->trigger();
    EXPECT_TRUE(Fake().Clipboard == memo) << Fake().Clipboard.size();

    bool edited = false;
    QObject::connect(w->GridModel, &TTransactionsModel::Edited, w.get(), [&] { edited = true; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->gridT1, &enter);
    ASSERT_TRUE(WaitFor([&] { return !Fake().Boxes.isEmpty(); }));
    Pump(50);
    EXPECT_EQ(Fake().BoxTexts(),
              QStringList{"Row 1: Memo holds 5,242,883 characters, too many to edit in the grid, so it stays as it is."});
    EXPECT_EQ(w->gridT1->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_FALSE(edited);
    // A short cell of the same column still edits.
    w->gridT1->edit(Model()->index(1, column));
    auto* editor = w->gridT1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &escape);

    // Resized with the cell in view, the grid draws no more than is shown.
    auto* laidOut = new TLaidOutText(w->gridT1);
    w->gridT1->setItemDelegateForColumn(column, laidOut);
    w->gridT1->scrollTo(cell);
    for (const QSize& size : {QSize(1200, 800), QSize(700, 500), QSize(1600, 900)}) {
        w->resize(size);
        (void)w->grab();
    }
    EXPECT_EQ(laidOut->Longest, shown.size());
    SaveScreenshot(w.get(), "main-window-grid-huge-cell");

    EXPECT_TRUE(w->Converter().transactions[0]->Memo() == memo);
    Fake().SaveAnswers.enqueue(Path("huge.iif"));
    w->ckOpenAfterSave->setChecked(false);
    w->btSave->click();
    EXPECT_TRUE(ReadFileBytes(Path("huge.iif")).contains("\t" + memo.toUtf8() + "\r\n"));
}

TEST_F(Grid, HeaderClicksSortAndTheHeaderBoxSelectsAll)
{
    Load(AppData("journal.csv"));
    const int debit = Column("Debit");
    w->GridHeader->sectionClicked(Column("Memo"));
    EXPECT_EQ(ColumnTexts("Memo"), (QStringList{"Deposit R&D", "Deposit R&D", "Office supplies", "Office supplies",
                                                "Wages", "Wages"}));
    EXPECT_EQ(ColumnTexts("Row #"), (QStringList{"3", "4", "1", "2", "5", "6"}));  // ties by row
    w->GridHeader->sectionClicked(Column("Memo"));
    EXPECT_EQ(ColumnTexts("Row #"), (QStringList{"6", "5", "2", "1", "4", "3"}));
    w->GridHeader->sectionClicked(debit);
    EXPECT_EQ(ColumnTexts("Debit").last(), QString("1,250.50"));
    w->GridHeader->sectionClicked(0);
    EXPECT_EQ(ColumnTexts("Row #"), (QStringList{"1", "2", "3", "4", "5", "6"}));

    // The header's check box clears and sets every line.
    const QPoint box = w->GridHeader->CheckRect().center();
    auto click = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(box), w->GridHeader->viewport()->mapToGlobal(QPointF(box)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->GridHeader->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(box),
                            w->GridHeader->viewport()->mapToGlobal(QPointF(box)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w->GridHeader->viewport(), &release);
    };
    click();
    for (TParsedTransaction* T : w->Converter().transactions)
        EXPECT_FALSE(T->Selected());
    EXPECT_EQ(ColumnTexts("Row #"), (QStringList{"1", "2", "3", "4", "5", "6"}));  // no sort
    EXPECT_EQ(Model()->index(3, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Nothing selected: Convert says so and writes nothing (a file of
    // headers only would pass for a converted journal).
    Fake().SaveAnswers.enqueue(Path("empty.iif"));
    w->ckOpenAfterSave->setChecked(false);
    w->btSave->click();
    EXPECT_TRUE(Fake().SaveProposals.isEmpty());
    EXPECT_FALSE(QFile::exists(Path("empty.iif")));
    ASSERT_EQ(Fake().Boxes.size(), 1);
    EXPECT_TRUE(Fake().Boxes[0].Text.contains("no journal lines to convert")) << Fake().Boxes[0].Text.toStdString();
    click();
    for (TParsedTransaction* T : w->Converter().transactions)
        EXPECT_TRUE(T->Selected());
    // One row's box.
    Model()->setData(Model()->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(w->Converter().transactions[2]->Selected());
}

TEST_F(Grid, PopupCommandsActOnTheSelectedRows)
{
    Load(WindowData("leap.csv"));
    ASSERT_EQ(Model()->rowCount(), 6);
    SelectRows({1, 4});
    Popup("Change +/-");
    // Rows 2 and 5 (a debit and a credit line) swap sides; the rest stay.
    EXPECT_EQ(ColumnTexts("Debit"), (QStringList{"", "", "", "20.00", "5.00", "5.00"}));
    EXPECT_EQ(ColumnTexts("Credit"), (QStringList{"10.00", "10.00", "20.00", "", "", ""}));

    Popup("Uncheck");
    EXPECT_FALSE(w->Converter().transactions[1]->Selected());
    EXPECT_FALSE(w->Converter().transactions[4]->Selected());
    EXPECT_TRUE(w->Converter().transactions[0]->Selected());
    Popup("Check");
    EXPECT_TRUE(w->Converter().transactions[1]->Selected());

    QStringList payees;
    w->AddPayeeToPayeeMapping = [&](const QString& p) { payees.append(p); };
    Popup("Add payee(s) to payee mapping");
    EXPECT_EQ(payees, (QStringList{"Acme", "Crane"}));

    // 29 February has no day a year later: no row changes, the row is named.
    SelectRows({0, 2, 4});
    const QStringList before = ColumnTexts("Date");
    Popup("Year +");
    EXPECT_EQ(ColumnTexts("Date"), before);
    ASSERT_EQ(Fake().Boxes.size(), 1);
    EXPECT_TRUE(Fake().Boxes[0].Text.startsWith("Row 3:")) << Fake().Boxes[0].Text.toStdString();
    SelectRows({0, 4});
    Popup("Year -");
    EXPECT_EQ(ColumnTexts("Date"), (QStringList{"02/28/2023", "02/28/2024", "02/29/2024", "02/29/2024",
                                                "03/01/2023", "03/01/2024"}));
    // The dates the journal is written with change, not the read date.
    EXPECT_EQ(w->Converter().transactions[0]->TransDate(), w->Converter().transactions[1]->TransDate());
}

}  // namespace
