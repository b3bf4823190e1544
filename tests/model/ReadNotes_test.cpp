// The notes of journal lines, kept beside the lines: given back as they
// were added, replaced in place, dropped by the cell they are about, gone
// with their line, and whole after the store lets dropped ones go.
#include "model/ParsedTransaction.h"
#include "model/ReadNotes.h"
#include "support/ModelTestState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ReadNotesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTransactionModelForTests(); }
    void TearDown() override { ResetTransactionModelForTests(); }
};

TIssue Shown(uint32_t row, double held, const QString& text = QStringLiteral("1,235"))
{
    return TIssue{0, TIssueCheck::ShownAmountDiffers, {QStringLiteral("Debit"), text}, row, 4, {held}};
}

TEST_F(ReadNotesTest, NotesOfALineComeBackAsAddedAndGoWithIt)
{
    auto a = std::make_unique<TParsedTransaction>();
    auto b = std::make_unique<TParsedTransaction>();
    EXPECT_FALSE(a->HasReadNotes());
    const TIssue notRead{0, TIssueCheck::AmountNotRead, {QStringLiteral("Credit"), QStringLiteral("n/a")}};
    const TIssue date{0,   TIssueCheck::ShownDateDiffers, {QStringLiteral("Date"), QStringLiteral("05/01/2024")},
                      2,   2,
                      {rtl::EncodeDate(2024, 1, 5), rtl::EncodeDate(2024, 5, 1)}};
    a->AddReadNote(notRead);
    b->AddReadNote(Shown(3, 1234.5));
    a->AddReadNote(date);
    EXPECT_EQ(a->ReadNotes(), (std::vector<TIssue>{notRead, date}));
    EXPECT_EQ(b->ReadNotes(), (std::vector<TIssue>{Shown(3, 1234.5)}));
    // The cell and the numbers are made into text with the issue's text.
    EXPECT_EQ(IssueText(date), "Date \"05/01/2024\" of cell B2 is read as 2024-05-01, but the cell holds 2024-01-05");
    EXPECT_EQ(IssueText(Shown(3, 1234.5)), "Debit \"1,235\" is read as cell D3 shows it, but the cell holds 1234.5");

    // A note that says more of the same cell takes the place of the first.
    // The formula of a stale result comes back with it, and ends its text.
    TIssue more{0, TIssueCheck::CellErrorAsAmount, {QStringLiteral("Credit"), QString(), QStringLiteral("#N/A")}, 2, 5};
    more.StaleFormula = QStringLiteral("=NA()");
    a->ReplaceReadNote(0, more);
    EXPECT_EQ(a->ReadNotes(), (std::vector<TIssue>{more, date}));
    EXPECT_EQ(IssueText(more), "Credit: cell E2 holds the error #N/A: 0 is used; it is the stored result of the "
                               "formula =NA(), which the workbook asks to calculate again when it opens");
    a->DropReadNotes(TIssueCell::Date);
    EXPECT_EQ(a->ReadNotes(), (std::vector<TIssue>{more}));
    EXPECT_TRUE(a->HasReadNotes());
    a->DropReadNotes(TIssueCell::Amount);
    EXPECT_FALSE(a->HasReadNotes());
    EXPECT_TRUE(a->ReadNotes().empty());

    EXPECT_EQ(ReadNoteStore().Lines(), 1u);
    b.reset();
    EXPECT_EQ(ReadNoteStore().Lines(), 0u);
    // A line made where a freed one stood has none of its notes.
    auto c = std::make_unique<TParsedTransaction>();
    EXPECT_TRUE(c->ReadNotes().empty());
}

// Many lines with notes, texts of every length, most lines freed: the
// notes of the others stay whole when the store lets the freed ones go
// (their records and texts copied anew past a megabyte; below that, only
// the lines' entries).
TEST_F(ReadNotesTest, NotesStayWholeWhenTheStoreLetsDroppedOnesGo)
{
    const QString longText = QString(40000, QChar(u'\u00E9')) + QStringLiteral("end");
    auto text = [&](int i) {
        return i % 1000 == 7 ? longText + QString::number(i) : QStringLiteral("%1,%2").arg(i / 1000).arg(i % 1000);
    };
    // Every other one the stored result of a formula (a text after the values).
    auto notRead = [&](int i) {
        TIssue note{0, TIssueCheck::AmountNotRead, {QStringLiteral("Credit"), text(i)}};
        if (i % 2 == 0)
            note.StaleFormula = QStringLiteral("=A") + QString::number(i);
        return note;
    };
    for (const int count : {60000, 3000}) {
        std::vector<std::unique_ptr<TParsedTransaction>> lines;
        for (int i = 0; i < count; ++i) {
            lines.push_back(std::make_unique<TParsedTransaction>());
            lines.back()->AddReadNote(Shown(uint32_t(i + 2), i + 0.5, text(i)));
            if (i % 3 == 0)
                lines.back()->AddReadNote(notRead(i));
        }
        // Two lines of three freed, in no order of theirs.
        auto line = [&](int i) { return size_t((int64_t(i) * 7919) % count); };
        for (int i = 0; i < count; ++i)
            if (i % 3 != 0)
                lines[line(i)].reset();
        ASSERT_EQ(ReadNoteStore().Lines(), size_t(count / 3));
        for (int i = 0; i < count; i += 3) {
            const int k = int(line(i));
            std::vector<TIssue> expected{Shown(uint32_t(k + 2), k + 0.5, text(k))};
            if (k % 3 == 0)
                expected.push_back(notRead(k));
            ASSERT_EQ(lines[size_t(k)]->ReadNotes(), expected) << count << " " << k;
        }
        lines.clear();
        EXPECT_EQ(ReadNoteStore().Lines(), 0u);
    }
}

}  // namespace
