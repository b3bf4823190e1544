// The Source view and the mapping window read the source text the
// converter keeps, before and after a re-parse.
#include "app/windows/support/WindowTestSupport.h"

#include "app/Converter.h"
#include "app/windows/SourceDelegate.h"
#include "app/windows/TransactionsGrid.h"
#include "app/windows/talvo_fm_form_main.h"
#include "app/qt_print.h"
#include "model/rtl.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

using MainWindowSource = WindowTest;

// The width row `row` of the Source view needs to be drawn whole: its
// shown text measured as the view's style measures an item.
int NaturalWidth(QListView* view, int row)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.text = view->model()->data(view->model()->index(row, 0)).toString();
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), view).width();
}

// Whether row `row` is laid out wide enough to be drawn whole, and the
// view's horizontal extent reaches its end.
bool ShownWhole(QListView* view, int row)
{
    const int width = NaturalWidth(view, row);
    return view->visualRect(view->model()->index(row, 0)).width() >= width &&
           view->horizontalScrollBar()->maximum() + view->viewport()->width() >= width;
}

TEST_F(MainWindowSource, TheViewTheMappingAndARereadShowTheKeptText)
{
    // Enough lines for the text to be kept in several pieces.
    QStringList expected{"Entry,Date,Account,Debit,Credit,Memo,Name"};
    QByteArray file = expected.first().toUtf8() + "\r\n";
    for (int e = 1; e <= 1500; ++e) {
        const QString debit = QString::fromUtf8("%1,01/15/2024,B\xC3\xBCrobedarf,%2.00,,Caf\xC3\xA9 %1,M\xC3\xBCller \xE2\x82\xAC")
                                  .arg(e).arg(e % 97 + 1);
        const QString credit = QString("%1,01/15/2024,Checking,,%2.00,,").arg(e).arg(e % 97 + 1);
        expected << debit << credit;
        file += debit.toUtf8() + "\r\n" + credit.toUtf8() + "\r\n";
    }
    WriteFileBytes(Path("j.csv"), file);
    auto w = MakeWindow({Path("j.csv")});
    TConverter& c = w->Converter();
    ASSERT_EQ(c.transactions.Count(), 3000);
    EXPECT_TRUE(c.lines.isEmpty());
    ASSERT_EQ(w->SourceModel->LineCount(), expected.size());
    for (int row : {0, 1, 1000, 2999, 3000})
        EXPECT_EQ(w->SourceModel->data(w->SourceModel->index(row), Qt::DisplayRole).toString(), expected.at(row))
            << row;
    w->tcMain->setCurrentWidget(w->tsSource);
    EXPECT_FALSE(SaveScreenshot(w.get(), "main-window-source").isEmpty());

    // The mapping window gets every line; its mapping re-parses the kept text.
    QStringList seen;
    w->DoCSVMapping = [&](const QStringList& lines, const QStringList&, TConvertToContext, const QString&,
                          TCSVConfig& config, QString&) {
        seen = lines;
        std::swap(config.MemoField, config.NameField);
        return true;
    };
    w->btReviewMapping->click();
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(c.transactions.Count(), 3000);
    EXPECT_EQ(c.transactions[0]->Memo(), QString::fromUtf8("M\xC3\xBCller \xE2\x82\xAC"));
    EXPECT_TRUE(c.lines.isEmpty());
    EXPECT_EQ(w->SourceModel->Lines(), expected);
    EXPECT_TRUE(w->SourceModel->Shows(c.Source, c.StatementSource));

    // Everything selected and copied gives the text back.
    w->meSource->selectAll();
    w->meSource->findChild<QAction*>("acCopySource")->trigger();
    EXPECT_EQ(Fake().Clipboard, expected.join(u'\n'));
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join(" | ").toStdString();
}

// The count of a cut line in the program's number format.
class SourceCut : public ::testing::Test {
protected:
    rtl::SeparatorGuard guard;
    void SetUp() override
    {
        rtl::Settings().DecimalSeparator = u'.';
        rtl::Settings().ThousandSeparator = u',';
    }
};

TEST_F(SourceCut, ALongLineIsShownCutWithTheCountOfTheRest)
{
    constexpr qsizetype kCut = TSourceModel::kShownChars;
    const QString pair = QString(QChar(0xD83D)) + QChar(0xDE00);
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* what;
        QString line;
        QString shown;
    };
    const Case cases[] = {
        {"a journal line", "1,01/15/2024,Checking,,10.00", "1,01/15/2024,Checking,,10.00"},
        {"exactly at the cut", QString(kCut, u'a'), QString(kCut, u'a')},
        {"one past", QString(kCut + 1, u'a'), QString(kCut, u'a') + ellipsis + " (1 more character)"},
        {"megabytes", QString(kCut + 1234567, u'a'), QString(kCut, u'a') + ellipsis + " (1,234,567 more characters)"},
        {"a pair across the cut", QString(kCut - 1, u'a') + pair + "b",
         QString(kCut - 1, u'a') + ellipsis + " (3 more characters)"},
    };
    QStringList lines;
    for (const Case& c : cases)
        lines << c.line;
    // The lines that follow the source (of statement files) are cut alike.
    TSourceModel m;
    m.SetLines(TSourceLines(lines), lines);
    ASSERT_EQ(m.rowCount(), 2 * lines.size());
    for (int row = 0; row < m.rowCount(); ++row) {
        const Case& c = cases[row % lines.size()];
        EXPECT_EQ(m.data(m.index(row), Qt::DisplayRole).toString(), c.shown) << c.what << ", row " << row;
        EXPECT_EQ(m.Line(row), c.line) << c.what << ", row " << row;
    }
    rtl::Settings().DecimalSeparator = u',';
    rtl::Settings().ThousandSeparator = u'.';
    EXPECT_TRUE(m.Shown(3).endsWith(" (1.234.567 more characters)")) << m.Shown(3).right(40).toStdString();
}

TEST_F(MainWindowSource, ALongLineIsShownCutAndCopiedWhole)
{
    rtl::SeparatorGuard guard;
    rtl::Settings().DecimalSeparator = u'.';
    rtl::Settings().ThousandSeparator = u',';
    // Ordinary lines, then one far longer than any journal line (last: the
    // view takes the size of its items from the last).
    const QString longLine = QString::fromUtf8("Memo \xE2\x82\xAC ") + QString(150000, u'x') + "end";
    const QStringList lines{"Date,Amount,Memo", "01/15/2024,5.00,rent", longLine};
    WriteFileBytes(Path("long.csv"), lines.join("\r\n").toUtf8());
    auto w = MakeWindow({Path("long.csv")});
    ASSERT_EQ(w->SourceModel->LineCount(), 3);
    QAbstractItemModel* shown = w->meSource->model();
    for (int row : {0, 1})
        EXPECT_EQ(shown->data(shown->index(row, 0)).toString(), lines.at(row)) << row;
    EXPECT_EQ(shown->data(shown->index(2, 0)).toString(),
              longLine.left(TSourceModel::kShownChars) + QChar(0x2026) + " (146,010 more characters)");

    // Shown, scrolled to the end of the cut line.
    w->show();
    w->tcMain->setCurrentWidget(w->tsSource);
    QScrollBar* across = w->meSource->horizontalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return across->maximum() > 0; }));
    // As wide as the cut line is shown, not as its whole text.
    EXPECT_TRUE(ShownWhole(w->meSource, 2));
    EXPECT_LT(w->meSource->visualRect(shown->index(0, 0)).width(), 2 * NaturalWidth(w->meSource, 2));
    across->setValue(across->maximum());
    EXPECT_FALSE(SaveScreenshot(w.get(), "main-window-source-cut").isEmpty());

    // A copy gives the whole lines.
    w->meSource->selectionModel()->select(shown->index(0, 0), QItemSelectionModel::ClearAndSelect);
    w->meSource->selectionModel()->select(shown->index(2, 0), QItemSelectionModel::Select);
    w->meSource->findChild<QAction*>("acCopySource")->trigger();
    EXPECT_EQ(Fake().Clipboard, lines.at(0) + u'\n' + longLine);
}

TEST_F(MainWindowSource, ALineWiderThanTheOthersIsShownWhole)
{
    // The view gives every line the size of one (the last): the wide line
    // in between is shown whole all the same, and scrolled to its end.
    const QString wide = "01/16/2024,6.00," + QString(300, u'w') + "end";
    const QStringList lines{"Date,Amount,Memo", wide, "01/15/2024,5.00,rent"};
    WriteFileBytes(Path("wide.csv"), lines.join("\r\n").toUtf8());
    auto w = MakeWindow({Path("wide.csv")});
    ASSERT_EQ(w->SourceModel->LineCount(), 3);
    QListView* view = w->meSource;
    w->show();
    w->tcMain->setCurrentWidget(w->tsSource);
    QScrollBar* across = view->horizontalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return across->maximum() > 0; }));
    EXPECT_GT(NaturalWidth(view, 1), NaturalWidth(view, 2));
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(ShownWhole(view, row)) << row;
    // No wider than the wide line needs.
    EXPECT_EQ(view->visualRect(view->model()->index(2, 0)).width(), NaturalWidth(view, 1));
    across->setValue(across->maximum());
    EXPECT_FALSE(SaveScreenshot(w.get(), "main-window-source-wide").isEmpty());

    // Lines whose tabs take more room than their columns tell (a tab
    // stops at a distance of its own): whichever is widest in this font,
    // each line is shown whole once it has been drawn, and the items
    // never narrow while the lines stay.
    const QStringList tabbed{"short", QString(330, u'x'), QString(40, u'\t') + "end", "a\tb", "tail"};
    w->SourceModel->SetLines(TSourceLines(tabbed));
    auto* delegate = qobject_cast<TSourceDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    ASSERT_TRUE(WaitFor([&] { return delegate->Width() >= 0; }));
    int widest = 0;
    for (int row = 0; row < tabbed.size(); ++row) {
        view->scrollTo(view->model()->index(row, 0));
        EXPECT_TRUE(WaitFor([&] { return ShownWhole(view, row); })) << row;
        EXPECT_GE(delegate->Width(), widest) << row;
        widest = std::max(widest, delegate->Width());
    }
    for (int row = 0; row < tabbed.size(); ++row)
        EXPECT_TRUE(ShownWhole(view, row)) << row;
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join(" | ").toStdString();
}

}  // namespace
