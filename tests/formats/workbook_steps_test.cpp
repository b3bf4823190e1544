// Work steps along a workbook's export: the step in place runs on the
// caller's thread while the sheet is read (the .xlsx reading threads never
// run it), and what it does changes nothing of what is exported.
#include "formats/workbook/Workbook.h"
#include "formats/workbook/WorkbookWriter.h"
#include "model/WorkSteps.h"
#include "model/rtl.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using workbook::TSheetCell;

class WorkbookStepsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        rtl::ResetSettingsForTests();
        ResetWorkbookLimitsForTests();
        SetWorkStepIntervalForTests(0);
    }
    void TearDown() override
    {
        SetWorkStepIntervalForTests(-1);
        rtl::ResetSettingsForTests();
    }

    // A journal of a few megabytes of text under a title row one cell
    // wide, so that the lines written before the full width came are
    // widened at the end. Its dates run down their column and a rate shown
    // without decimals is noted on every row.
    QString MakeJournal(const char* extension)
    {
        const QString path = dir_.filePath(QStringLiteral("journal") + QString::fromLatin1(extension));
        int r = 0;
        QString error;
        const bool written = workbook::WriteWorkbookFile(
            path, QStringLiteral("Journal"), {QStringLiteral("General"), QStringLiteral("m/d/yyyy"),
                                              QStringLiteral("#,##0.00"), QStringLiteral("0")},
            [&r](std::vector<TSheetCell>& row) {
                if (r == kRows)
                    return false;
                if (r == 0)
                    row = {TSheetCell::Text(QStringLiteral("General journal"))};
                else
                    row = {TSheetCell::Number(r / 2 + 1, 0),
                           TSheetCell::Date(45292 + r % 365, 1),
                           TSheetCell::Text(QStringLiteral("Account %1").arg(r % 8)),
                           TSheetCell::Number(r % 2 ? r * 7.25 : 0, 2),
                           TSheetCell::Number(r % 2 ? 0 : r * 7.25, 2),
                           TSheetCell::Text(QStringLiteral("Invoice %1 for services, \"net\"").arg(r)),
                           TSheetCell::Text(QStringLiteral("Name %1").arg(r % 13)),
                           TSheetCell::Number(r + 0.5, 3)};
                ++r;
                return true;
            },
            error);
        EXPECT_TRUE(written) << error.toStdString();
        return path;
    }

    static constexpr int kRows = 50000;
    QTemporaryDir dir_;
};

// The notes of an export, all of them, as one text to compare.
std::string Described(const TWorkbookNotes& notes)
{
    std::string s = notes.Sheet.toStdString() + (notes.SheetHidden ? " hidden\n" : "\n");
    for (const TWorkbookCellNote& c : notes.Cells)
        s += std::to_string(c.Row) + ":" + std::to_string(c.Column) + " " + std::to_string(int(c.Kind)) + " " +
             std::to_string(c.Held) + " " + notes.Shown(c).toString().toStdString() + "|" +
             notes.Formula(c).toString().toStdString() + "|" + notes.Written(c).toString().toStdString() + "\n";
    for (const TWorkbookDateRun& run : notes.DateRuns)
        s += "run " + std::to_string(run.Column) + " " + std::to_string(run.First) + "-" + std::to_string(run.Last) +
             " " + std::to_string(int(run.Order)) + "\n";
    for (const uint32_t row : notes.HiddenRows)
        s += "hidden row " + std::to_string(row) + "\n";
    for (const uint32_t column : notes.HiddenColumns)
        s += "hidden column " + std::to_string(column) + "\n";
    return s;
}

TEST_P(WorkbookStepsTest, TheExportStepsOnTheCallersThreadAndExportsTheSame)
{
    const QString path = MakeJournal(GetParam());
    QString plain, error;
    TWorkbookNotes plainNotes;
    ASSERT_TRUE(WorkbookExportText(path, u',', plain, error, &plainNotes)) << error.toStdString();
    ASSERT_GT(plain.size(), 2 * kWorkPiece);
    ASSERT_FALSE(plainNotes.Cells.empty());
    ASSERT_FALSE(plainNotes.DateRuns.empty());

    int steps = 0, elsewhere = 0;
    const std::thread::id caller = std::this_thread::get_id();
    QString stepped;
    TWorkbookNotes steppedNotes;
    {
        const TWorkSteps place([&] {
            ++steps;
            if (std::this_thread::get_id() != caller)
                ++elsewhere;
        });
        ASSERT_TRUE(WorkbookExportText(path, u',', stepped, error, &steppedNotes)) << error.toStdString();
    }
    // Each piece's worth of the lines written runs the step at least.
    EXPECT_GE(steps, plain.size() / kWorkPiece);
    EXPECT_GT(steps, 1);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_TRUE(stepped == plain);
    EXPECT_EQ(Described(steppedNotes), Described(plainNotes));
    EXPECT_TRUE(steppedNotes.Lines == plainNotes.Lines);

    // A step that throws ends the export with its error, the reading
    // threads stopped and everything freed; the next export reads alike.
    {
        int runs = 0;
        const TWorkSteps place([&runs] {
            if (++runs == 2)
                throw std::runtime_error("stop");
        });
        QString text;
        EXPECT_THROW(WorkbookExportText(path, u',', text, error), std::runtime_error);
    }
    QString again;
    ASSERT_TRUE(WorkbookExportText(path, u',', again, error)) << error.toStdString();
    EXPECT_TRUE(again == plain);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkbookStepsTest, ::testing::Values(".xlsx", ".xls"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param + 1);
                         });

}  // namespace
