// The notes of journal lines, kept beside the lines: given back as they
// were added, replaced in place, dropped by the cell they are about or by
// their place, gone with their line, and whole after the store lets dropped ones go.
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
                               "formula =NA(), which the workbook asks to be calculated again when it opens");
    // The kinds of the notes are told without a note being made.
    EXPECT_TRUE(a->HasReadNoteOf({TIssueCheck::AmountNotRead, TIssueCheck::ShownDateDiffers}));
    EXPECT_FALSE(a->HasReadNoteOf({TIssueCheck::AmountNotRead, TIssueCheck::AmountTooLarge}));
    EXPECT_FALSE(b->HasReadNoteOf({TIssueCheck::ShownDateDiffers}));
    a->DropReadNotes(TIssueCell::Date);
    EXPECT_EQ(a->ReadNotes(), (std::vector<TIssue>{more}));
    EXPECT_TRUE(a->HasReadNotes());
    a->DropReadNotes(TIssueCell::Amount);
    EXPECT_FALSE(a->HasReadNotes());
    EXPECT_TRUE(a->ReadNotes().empty());

    // One note dropped by its place: those around it stay in their order.
    b->AddReadNote(notRead);
    b->AddReadNote(date);
    b->DropReadNote(1);
    EXPECT_EQ(b->ReadNotes(), (std::vector<TIssue>{Shown(3, 1234.5), date}));
    b->AddReadNote(notRead);
    EXPECT_EQ(b->ReadNotes(), (std::vector<TIssue>{Shown(3, 1234.5), date, notRead}));
    b->DropReadNote(2);
    b->DropReadNote(0);
    b->DropReadNote(5);
    EXPECT_EQ(b->ReadNotes(), (std::vector<TIssue>{date}));
    b->DropReadNote(0);
    EXPECT_FALSE(b->HasReadNotes());
}

// Once no line has notes the store starts again in the blocks it had: the
// notes added then are whole, whether their texts are written after the
// ones before (one block of them) or over them (more).
TEST_F(ReadNotesTest, NotesAddedOnceTheLastWentAreWhole)
{
    auto note = [](const QString& text) {
        return TIssue{0, TIssueCheck::AmountNotRead, {QStringLiteral("Credit"), text}};
    };
    const QString longText(20000, u'7');
    // Twice, so that the second time starts where the first left the
    // store, whatever the tests before left in it.
    for (int round = 0; round < 2; ++round) {
        auto a = std::make_unique<TParsedTransaction>();
        a->AddReadNote(note(longText));
        a->AddReadNote(note(QStringLiteral("1,111")));
        EXPECT_EQ(a->ReadNotes(), (std::vector<TIssue>{note(longText), note(QStringLiteral("1,111"))}));
    }
    for (const QString& text : {QStringLiteral("2,222"), QStringLiteral("3,333"), QStringLiteral("2,222")}) {
        auto b = std::make_unique<TParsedTransaction>();
        b->AddReadNote(note(text));
        EXPECT_EQ(b->ReadNotes(), (std::vector<TIssue>{note(text)}));
    }
}

// A line made where a freed one stood, while another keeps its notes: the
// freed line's entry is still in the store, under the same address, and
// none of it is the new line's.
TEST_F(ReadNotesTest, ALineMadeWhereAFreedOneStoodHasOnlyItsOwnNotes)
{
    auto kept = std::make_unique<TParsedTransaction>();
    kept->AddReadNote(Shown(2, 1.5));
    auto freed = std::make_unique<TParsedTransaction>();
    freed->AddReadNote(Shown(3, 2.5));
    const void* place = freed.get();
    freed.reset();
    auto made = std::make_unique<TParsedTransaction>();
    ASSERT_EQ(static_cast<const void*>(made.get()), place) << "the new line is made elsewhere";
    made->AddReadNote(Shown(4, 4.5));
    // Asked after another line, the freed line's entry comes first, both
    // next to the one found last and in the table of lines.
    EXPECT_EQ(kept->ReadNotes(), (std::vector<TIssue>{Shown(2, 1.5)}));
    EXPECT_EQ(made->ReadNotes(), (std::vector<TIssue>{Shown(4, 4.5)}));
    made->AddReadNote(Shown(4, 5.5));
    EXPECT_EQ(kept->ReadNotes(), (std::vector<TIssue>{Shown(2, 1.5)}));
    EXPECT_EQ(made->ReadNotes(), (std::vector<TIssue>{Shown(4, 4.5), Shown(4, 5.5)}));
}

// A record is named by its block of 2^16 bytes, a text by its block of
// 2^14 characters, each with its place in 32 bits: a block past the last
// such a name holds is refused rather than named as another.
TEST(ReadNotePlaces, ABlockPastTheLastANameHoldsIsRefused)
{
    struct TCase {
        std::size_t block, offset;
        unsigned bits;
        bool named;
        uint32_t place;
    };
    const TCase cases[] = {
        {0, 0, 16, true, 0},
        {65535, 65535, 16, true, UINT32_MAX},
        {65536, 0, 16, false, 0},
        {3, 65536, 16, false, 0},
        {262143, 16383, 14, true, UINT32_MAX},
        {262144, 0, 14, false, 0},
        {1, 5, 14, true, (1u << 14) | 5},
    };
    for (const TCase& c : cases) {
        uint32_t place = 0;
        EXPECT_EQ(TReadNoteStore::NamePlace(c.block, c.offset, c.bits, place), c.named) << c.block << " " << c.offset;
        if (c.named) {
            EXPECT_EQ(place, c.place) << c.block << " " << c.offset;
        }
    }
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
        for (int i = 0; i < count; i += 3) {
            const int k = int(line(i));
            std::vector<TIssue> expected{Shown(uint32_t(k + 2), k + 0.5, text(k))};
            if (k % 3 == 0)
                expected.push_back(notRead(k));
            ASSERT_EQ(lines[size_t(k)]->ReadNotes(), expected) << count << " " << k;
        }
        lines.clear();
    }
}

}  // namespace
