// The extension lists agree where one list stands for another's files,
// and differ only where they are meant to.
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

template <std::size_t N>
QSet<QString> ListSet(const std::array<QStringView, N>& list)
{
    QSet<QString> set;
    for (QStringView e : list)
        set.insert(e.toString());
    return set;
}

}  // namespace

// The statement readers read the files of the kinds of the same name:
// the QIF and MT940 lists agree, and the OFX lists differ by one extension
// each way (FileExtensions.h says why); any other difference is an
// extension added to one list only.
TEST(FileExtensions, StatementReadersAndFileKindsAgree)
{
    EXPECT_EQ(ListSet(kQIFStatement), KindSet(kQIFKind));
    EXPECT_EQ(ListSet(kMT940Statement), KindSet(kMT940Kind));
    EXPECT_EQ(KindSet(kOFXKind) - ListSet(kOFXStatement), QSet<QString>{QStringLiteral(".QBX")});
    EXPECT_EQ(ListSet(kOFXStatement) - KindSet(kOFXKind), QSet<QString>{QStringLiteral(".ASO")});
}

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
