// The extension lists agree where one list stands for another's files.
#include "formats/FileExtensions.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace FileExtensions;

namespace {

QSet<QString> KindSet(QStringView list)
{
    QSet<QString> set;
    for (const QString& e : list.toString().split(u'.', Qt::SkipEmptyParts))
        set.insert(u'.' + e);
    return set;
}

}  // namespace

// The open dialog offers exactly the files a load counts as delimited text
// or workbooks, and every file a load reads is of that kind.
TEST(FileExtensions, DialogAndLoadListsMatchTheTextKind)
{
    const QSet<QString> kind = KindSet(kCSVKind);
    QSet<QString> offered;
    const QRegularExpression pattern(QStringLiteral("\\*(\\.\\w+)"));
    const QString files = kOpenDialogFilter.section(QStringLiteral(";;"), 0, 0);
    for (const QRegularExpressionMatch& m : pattern.globalMatch(files))
        offered.insert(m.captured(1).toUpper());
    EXPECT_EQ(offered, kind);

    for (QStringView e : kDelimitedText)
        EXPECT_TRUE(kind.contains(e.toString())) << e.toString().toStdString();
    for (QStringView e : kCSVHelperText)
        EXPECT_TRUE(kind.contains(e.toString())) << e.toString().toStdString();
    EXPECT_TRUE(kind.contains(kWorkbook.toString()));
    EXPECT_TRUE(kind.contains(kSniffedText.toString()));
}

TEST(FileExtensions, ListedInCountsPartsButNotTheEmptyExtension)
{
    EXPECT_TRUE(ListedIn(kCSVKind, u".XLSX"));
    EXPECT_TRUE(ListedIn(kCSVKind, u".XL"));
    EXPECT_FALSE(ListedIn(kCSVKind, u""));
    EXPECT_FALSE(ListedIn(kCSVKind, u".DOC"));
    EXPECT_TRUE(OneOf(kMT940Statement, u".MT940"));
    EXPECT_FALSE(OneOf(kMT940Statement, u".MT9"));
}
