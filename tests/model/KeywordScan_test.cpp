#include "model/KeywordScan.h"
#include "model/WorkSteps.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Every keyword is found exactly where QString::contains finds it: keywords
// that overlap, that are suffixes or prefixes of one another, repeated,
// empty, non-ASCII and surrogate pairs, in random texts over a small
// alphabet (so that partial matches are frequent).
TEST(KeywordScanTest, FindsWhatContainsFinds)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QStringList keywords = {QStringLiteral("HE"),  QStringLiteral("SHE"),   QStringLiteral("HIS"),
                                  QStringLiteral("HERS"), QStringLiteral("HE"),    QString(),
                                  QStringLiteral("SSS"), QStringLiteral("É"),      QStringLiteral("AÉS"),
                                  smile,                  QStringLiteral("S") + smile, QStringLiteral("RSHI")};
    const TKeywordScan scan(keywords);
    const QString alphabet = QStringLiteral("HESIRAÉ") + smile + QStringLiteral("x");
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int n = int(rng() % 40);
        for (int i = 0; i < n; ++i)
            text += alphabet.at(qsizetype(rng() % alphabet.size()));
        const std::vector<bool> found = scan.Find(text);
        ASSERT_EQ(found.size(), size_t(keywords.size()));
        for (qsizetype k = 0; k < keywords.size(); ++k)
            EXPECT_EQ(found[size_t(k)], !keywords[k].isEmpty() && text.contains(keywords[k]))
                << text.toStdString() << " / " << keywords[k].toStdString();
    }
    EXPECT_EQ(TKeywordScan({}).Find(QStringLiteral("abc")), std::vector<bool>());
    // A long text is read a piece at a time: a keyword across the end of a
    // piece is found.
    const QString longText = QString(kWorkPiece - 2, QChar(u'x')) + QStringLiteral("HERS");
    EXPECT_EQ(scan.Find(longText), (std::vector<bool>{true, false, false, true, true, false, false, false, false,
                                                      false, false, false}));
}

}  // namespace
