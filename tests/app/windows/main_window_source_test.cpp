// The Source view and the mapping window read the source text the
// converter keeps, before and after a re-parse.
#include "app/windows/support/WindowTestSupport.h"

#include "app/Converter.h"
#include "app/windows/TransactionsGrid.h"
#include "app/windows/talvo_fm_form_main.h"
#include "app/qt_print.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>

namespace {

using MainWindowSource = WindowTest;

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

}  // namespace
