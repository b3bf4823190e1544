// The QBJ journal writer.
#include "formats/QBJParser.h"
#include "model/TimingTrace.h"
#include "formats/IIFParser.h"
#include "JournalTestLines.h"

#include <QSet>
#include <QXmlStreamReader>

namespace {

// Fixture for the journal writer tests. Lines go in through Add (from JournalTest), and Refs()
// hands them to the writer. As these tests use it, Add's fields are: entry number, date, debit,
// credit, account path, account-number path, account type, name path, name kind, class path and
// memo.
class QBJWriter : public JournalTest {
protected:
    // Builds the text in memory with CreateQBJ instead of writing a file. The EXPECT only marks a
    // failure, so a failed build still returns whatever lines were made. The memo test below
    // splits the result on "\r\n" to get the file's lines back.
    QString Write(const QString& company = {}, const QString& companyID = {})
    {
        QStringList lines;
        EXPECT_TRUE(CreateQBJ(Refs(), lines, company, companyID));
        return JoinCrLf(lines);
    }
    // Tests that write real files put them here. QTemporaryDir deletes the directory when the
    // fixture is destroyed, so files from one test never reach another.
    QTemporaryDir Dir;
};

// The text of the XML, or the reader's error.
struct TXml {
    // Left empty when QXmlStreamReader read the whole text; otherwise it holds the reader's
    // message and line.
    QString Error;
    // Local names, so a prefix such as "x:" is dropped. Tests count kinds of requests with
    // Elements.count.
    QStringList Elements;            // every start element, in order
    // Each non-whitespace text is keyed by the last start element seen. An "<Name>AddRq" element
    // also adds a key "<Name>AddRq@requestID". Duplicates and document order are kept.
    QList<QPair<QString, QString>> Texts;  // element name -> its text, leaf elements only
    // Every text recorded under one key, in document order. An empty list means the key never
    // occurred.
    QStringList Values(const QString& element) const
    {
        QStringList r;
        for (const auto& [k, v] : Texts)
            if (k == element) r << v;
        return r;
    }
};

// Reads the whole text in a single pass and keeps only what the assertions need: element names,
// texts, and the request ids of Add requests.
TXml ReadXml(const QString& text)
{
    TXml x;
    QXmlStreamReader r(text);
    QString current;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            current = r.name().toString();
            x.Elements << current;
            // Stores the requestID attribute as a text of its own. This lets
            // Values("AccountAddRq@requestID") both count account requests and give their ids. A
            // missing attribute gives an empty string.
            if (current == "AccountAddRq" || current.endsWith("AddRq"))
                x.Texts.append({current + "@requestID", r.attributes().value("requestID").toString()});
        } else if (r.isCharacters() && !r.isWhitespace()) {
            // Whitespace-only texts fall through to the empty branch below and are not kept.
            // Indentation between elements therefore never shows up as a value.
            x.Texts.append({current, r.text().toString()});
        } else if (r.isCharacters() && !current.isEmpty()) {
            // whitespace-only text of a leaf element (a memo of spaces)
        }
    }
    // QXmlStreamReader's atEnd() turns true on the first error, so the loop ends there, and the
    // line reported is where reading stopped.
    if (r.hasError()) x.Error = r.errorString() + " at line " + QString::number(r.lineNumber());
    return x;
}

// The ids and UUID change from run to run, so the file is compared with the golden file only after
// MaskQBJ. The file is read as Latin-1 because the ASCII index is asked for.
TEST_F(QBJWriter, SmallJournalMatchesTheGoldenFile)
{
    AddSmallJournal();
    const QString path = Dir.filePath("out.qbj");
    QString message;
    // Arguments as used throughout: target path, lines, company name, company id, encoding index,
    // per-source mode, source files, and an out message that stays empty on success.
    ASSERT_TRUE(CreateQBJFile(path, Refs(), "", "", TFileHelper::ASCIIIndex, false, {}, message));
    EXPECT_TRUE(message.isEmpty());
    const QString text = QString::fromLatin1(ReadBytes(path));
    EXPECT_EQ(MaskQBJ(text), QString::fromLatin1(ReadBytes(DataPath("small_journal_masked.qbj"))));
    const TXml x = ReadXml(text);
    EXPECT_TRUE(x.Error.isEmpty()) << x.Error.toStdString();
    EXPECT_EQ(x.Elements.value(0), "SGJEChangeList");
}

// The trace gets one line per distinct account name and account id pair. The expected count is
// built the same way from the lines.
TEST_F(QBJWriter, AccountKeysGoToTheTimingTraceWhenAListIsAttached)
{
    AddSmallJournal();
    QStringList trace;
    SetTraceList(&trace);
    QString message;
    const bool ok = CreateQBJFile(Dir.filePath("out.qbj"), Refs(), "", "", TFileHelper::ASCIIIndex, false, {}, message);
    // Detached before any ASSERT can return. Otherwise the writer would keep a pointer to the
    // local list after the test has left.
    SetTraceList(nullptr);
    ASSERT_TRUE(ok) << message.toStdString();
    ASSERT_FALSE(trace.isEmpty());
    // "time(ms):name#number", one line per account.
    for (const QString& line : trace)
        EXPECT_TRUE(line.contains("):") && line.contains(u'#')) << line.toStdString();
    QStringList names;
    for (const TParsedTransaction* T : Refs())
        if (!names.contains(T->AccountName() + u'#' + T->AccountID()))
            names.append(T->AccountName() + u'#' + T->AccountID());
    EXPECT_EQ(trace.size(), names.size());
    // Without a list nothing is kept.
    ASSERT_TRUE(CreateQBJFile(Dir.filePath("out2.qbj"), Refs(), "", "", TFileHelper::ASCIIIndex, false, {}, message));
    // The second write runs with no list attached, so the size must stay where the first write
    // left it.
    EXPECT_EQ(trace.size(), names.size());
}

// The ids must stay unique even when several entries are written in the same millisecond, so they
// cannot rest on the clock alone.
TEST_F(QBJWriter, ListAndEntryIdentifiersAreUniqueAndIncreasing)
{
    // Many entries, written well within a few milliseconds; entry 5 also
    // comes back on another date, so its TxnIDs differ only by the number.
    for (int i = 0; i < 300; ++i) {
        const QString e = QString::number(i % 150);
        const TDate d = Day(2024, 1, 1) + (i < 150 ? 0 : 1);
        Add({e, d, 10, 0, "Bank", "1000", "Bank", "V" + QString::number(i % 7), "Vendor"});
        Add({e, d, 0, 10, "Sales", "4000", "Income"});
    }
    const TXml x = ReadXml(Write());
    ASSERT_TRUE(x.Error.isEmpty()) << x.Error.toStdString();
    QList<qint64> ids;
    for (const auto& [k, v] : x.Texts)
        if (k.endsWith("@requestID")) ids << v.toLongLong();
    // 2 account requests (Bank, Sales), 7 vendor requests (V0 to V6) and 300 entry requests.
    // Accounts and vendors come first, so ids[9] is the first entry's request.
    ASSERT_EQ(ids.size(), 2 + 7 + 300);
    // The ids rise strictly across all request kinds, in the order they appear in the file.
    for (int i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << i;
    const QStringList txnIDs = x.Values("TxnID");
    EXPECT_EQ(txnIDs.size(), 300);
    // The 300 TxnIDs are all distinct, even though every entry number is used twice.
    EXPECT_EQ(QSet<QString>(txnIDs.begin(), txnIDs.end()).size(), 300);
    const QStringList lineIDs = x.Values("TxnLineID");
    // 600 lines and 600 distinct line ids: no line id is repeated, within an entry or across
    // entries.
    EXPECT_EQ(QSet<QString>(lineIDs.begin(), lineIDs.end()).size(), 600);
    // Each TxnID is the entry text, "-" and the request number of its entry.
    EXPECT_EQ(txnIDs[0], "0-" + QString::number(ids[9]));
}

TEST_F(QBJWriter, HostileTextsGiveWellFormedXml)
{
    // This string holds every XML special character, a tab (which XML allows) and \v and \x01
    // (which XML 1.0 cannot hold).
    const QString hostile = "A<1 & \"q\" ]]> \t x\v\x01y";
    TParsedTransaction* T = Add({"A<1", Day(2024, 1, 31), 10, 0, "Acc & <Co>:Sub]]>", "1<0:2&", "Bank",
                                 "Smith & Sons:<Job>", "Customer", "Cl&ss:<x>", hostile});
    Add({"A<1", Day(2024, 1, 31), 0, 10, "Emp", "3", "Bank", "Jo & <Jo>", "Employee"});
    Add({"A<1", Day(2024, 1, 31), 0, 0, "Oth", "4", "Bank", "]]>&", "Other"});
    Add({"A<1", Day(2024, 1, 31), 0, 0, "Ven", "5", "Bank", "\"V\" <&>", "Vendor"});
    // The raw class is given the same hostile path, so it too must come out escaped.
    T->SetRawClass("Cl&ss:<x>");
    const QString text = Write("Smith & Sons", "ID<&>");
    const TXml x = ReadXml(text);
    ASSERT_TRUE(x.Error.isEmpty()) << x.Error.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(x.Values("CompanyName"), QStringList{"Smith & Sons"});
    EXPECT_EQ(x.Values("UUID"), QStringList{"ID<&>"});
    EXPECT_EQ(x.Values("RefNumber"), QStringList{"A<1"});
    EXPECT_TRUE(x.Values("TxnID").value(0).startsWith("A<1-"));
    // Control characters that XML cannot hold became spaces; the rest reads
    // back as written.
    EXPECT_EQ(x.Values("Memo"), QStringList{"A<1 & \"q\" ]]> \t x  y"});
    const QStringList names = x.Values("Name");
    // Paths split on ':' before escaping, so "Acc & <Co>:Sub]]>" gives the two names "Acc & <Co>"
    // and "Sub]]>".
    EXPECT_TRUE(names.contains("Sub]]>")) << names.join("|").toStdString();
    EXPECT_TRUE(names.contains("Acc & <Co>"));
    EXPECT_TRUE(names.contains("<Job>"));
    EXPECT_TRUE(names.contains("Smith & Sons"));
    EXPECT_TRUE(names.contains("<x>"));
    EXPECT_TRUE(names.contains("Cl&ss"));
    EXPECT_TRUE(names.contains("Jo & <Jo>"));
    EXPECT_TRUE(names.contains("]]>&"));
    EXPECT_TRUE(names.contains("\"V\" <&>"));
    // The account-number path "1<0:2&" is split the same way, and its last level "2&" reads back
    // as written.
    EXPECT_TRUE(x.Values("AccountNumber").contains("2&"));
    EXPECT_TRUE(x.Values("FullName").contains("Acc & <Co>:Sub]]>"));
    EXPECT_TRUE(x.Values("FullName").contains("Smith & Sons:<Job>"));
    EXPECT_EQ(EscapeXML("R&D <a> \"b\""), "R&amp;D &lt;a&gt; \"b\"");
    EXPECT_EQ(EscapeXML(QString(QChar(0xD800)) + "x"), " x");
    const QString pair = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(EscapeXML(pair), pair);
}

TEST_F(QBJWriter, TextsAreEscapedAlikeInTheFileAndByEscapeXML)
{
    // High and low halves of one pair, used below alone, reversed and in order.
    const QChar hi(0xD83D), lo(0xDE00);
    const struct {
        QString text, escaped;
    } cases[] = {
        {"plain text 123", "plain text 123"},
        {"a&b<c>d&&", "a&amp;b&lt;c&gt;d&amp;&amp;"},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {QString("\x01x\x1f") + QChar(0), " x  "},
        {"\"'?0@[`{~\x7f", "\"'?0@[`{~\x7f"},
        {QString(hi) + lo + "!", QString(hi) + lo + "!"},
        {QString(hi) + "x", " x"},
        {"x" + QString(lo), "x "},
        {"x" + QString(hi), "x "},
        {QString(lo) + QString(hi) + lo, " " + QString(hi) + lo},
        {QString(QChar(0xFFFE)) + QChar(0xFFFF) + QChar(0xFFFD) + QChar(0xE000), "  " + QString(QChar(0xFFFD)) + QChar(0xE000)},
    };
    // EscapeXML is checked on each case. The same text also becomes the memo of one line of entry
    // "1", so Lines[i] matches cases[i].
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeXML(c.text), c.escaped) << c.text.toStdString();
        // Example from the cases: "\x01x\x1f" followed by NUL gives " x  ". The ampersand,
        // less-than and greater-than signs get entities, while both quote marks stay as they are.
        Add({"1", Day(2024, 3, 1), 1, 0, "Bank", "1000", "Bank", "", "", "", c.text});
    }
    // Each memo line of the file is the memo as EscapeXML gives it.
    QStringList memos;
    // A memo keeps its raw LF and CR, but never as "\r\n", so each memo still lies on one line of
    // the split text.
    for (const QString& line : Write().split("\r\n"))
        if (line.startsWith("<Memo>")) memos << line;
    // One memo line per case, so no line, not even a one-sided one, was left out or merged.
    ASSERT_EQ(memos.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < memos.size(); ++i)
        EXPECT_EQ(memos[i], "<Memo>" + EscapeXML(Lines[i]->Memo()) + "</Memo>");
}

TEST_F(QBJWriter, KeyedListFindsTheFirstEntryOfAKeyInAnySpelling)
{
    // Kind, index and name. The first two appear in the ListID, as TParsedNameSplitsItsName shows.
    TParsedName a(qbjVendor, 0, "Acme"), b(qbjVendor, 1, "ACME"), c(qbjClass, 0, "Other");
    TParsedNameList list(false);
    EXPECT_EQ(list.IndexOf("acme"), -1);
    // AddObject returns the new entry's index and accepts a key that differs from an existing one
    // only in case.
    EXPECT_EQ(list.AddObject("Acme", &a), 0);
    EXPECT_EQ(list.IndexOf("acme"), 0);  // not the answer before the entry came
    EXPECT_EQ(list.AddObject("ACME", &b), 1);
    // Lookup ignores case and answers with the first entry of the key. Here that is index 0, even
    // though "ACME" is spelled exactly like entry 1.
    EXPECT_EQ(list.IndexOf("ACME"), 0);
    EXPECT_EQ(list.IndexOf("Acme"), 0);
    EXPECT_EQ(list.AddObject("Other", &c), 2);
    // New position i takes old entry v[i]: b goes to 0, c to 1 and a to 2. That is why both
    // spellings now find b.
    list.Reorder({1, 2, 0});
    EXPECT_EQ(list.Find("Acme"), &b);
    EXPECT_EQ(list.Find("acme"), &b);
    EXPECT_EQ(list.IndexOf("Other"), 1);
    // After Clear, IndexOf returns -1 and Find returns nullptr for a key that was there before.
    list.Clear();
    EXPECT_EQ(list.IndexOf("Acme"), -1);
    EXPECT_EQ(list.Find("Other"), nullptr);
}

TEST_F(QBJWriter, KeyedListFindsEveryKeyThroughGrowthAndReorder)
{
    // Enough keys for the index to grow several times, a third past ASCII.
    const int n = 3000;
    // Every third key starts with É, so the case-insensitive lookup is tested beyond ASCII. For
    // example, key(3) is "Émile 3" and key(1) is "Name 1".
    auto key = [](int i) { return (i % 3 == 0 ? QString::fromUtf8("\u00c9mile ") : QString("Name ")) + QString::number(i); };
    TParsedNameList list(true);
    for (int i = 0; i < n; ++i) EXPECT_EQ(list.AddObject(key(i), new TParsedName(qbjVendor, i, key(i))), i);
    for (int i = 0; i < n; i += 7) {
        // Both the upper-case and the lower-case spelling must reach the same index after 3000
        // insertions.
        EXPECT_EQ(list.IndexOf(key(i).toUpper()), i) << i;
        EXPECT_EQ(list.IndexOf(key(i).toLower()), i) << i;
    }
    // Only whole keys match, so the prefix "Name" finds nothing.
    EXPECT_EQ(list.IndexOf("Name"), -1);
    // key(1) is "Name 1" because 1 % 3 != 0, so "Émile 1" was never added.
    EXPECT_EQ(list.IndexOf(QString::fromUtf8("\u00c9mile 1")), -1);
    // A second entry of a key is not the one found, until a new order puts
    // it first.
    list.AddObject("NAME 1", new TParsedName(qbjVendor, n, "NAME 1"));
    // The duplicate sits at index 3000, but the lookup still answers with key(1) at index 1.
    EXPECT_EQ(list.IndexOf("name 1"), 1);
    std::vector<int> reversed(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i) reversed[std::size_t(i)] = n - i;
    // Reversed, new position i holds old n - i. The duplicate (old 3000) moves to 0 and becomes
    // the first entry of its key, and old i lands at n - i.
    list.Reorder(reversed);
    EXPECT_EQ(list.IndexOf("name 1"), 0);
    EXPECT_EQ(list.Keys(0), "NAME 1");
    for (int i = 0; i < n; i += 7) {
        EXPECT_EQ(list.IndexOf(key(i).toUpper()), n - i) << i;
        EXPECT_EQ(list.Objects(n - i)->Name(), key(i));
    }
}

TEST_F(QBJWriter, WritingLeavesTheJournalAsItWas)
{
    // Writing must not change anything the next export reads. The account list, the parent links,
    // the IIF output and the mapped payee are captured before and compared after.
    AddSmallJournal();
    Add({"7", Day(2024, 3, 1), 1, 0, "Expenses:Travel:Air", "6000:6100:6110", "Expense", "A:B:C", "Customer", "X:Y:Z"});
    Add({"7", Day(2024, 3, 1), 0, 1, "Bank", "1000", "Bank"});
    const int accounts = ParsedAccounts().Count();
    QStringList before;
    for (const TParsedAccount* a : ParsedAccounts())
        before << a->AccountName() + "#" + a->AccountID() + "#" + (a->ParentAccount() ? "p" : "-");
    QStringList iifBefore;
    TIIFParser::CreateQBJIIF(iifBefore, "MM/DD/YY", Refs());

    // Both texts are masked, so only a real difference between the two runs can make them unequal.
    const QString first = MaskQBJ(Write());
    const QString second = MaskQBJ(Write());
    EXPECT_EQ(first, second);
    EXPECT_EQ(ParsedAccounts().Count(), accounts);
    QStringList after;
    for (const TParsedAccount* a : ParsedAccounts())
        after << a->AccountName() + "#" + a->AccountID() + "#" + (a->ParentAccount() ? "p" : "-");
    EXPECT_EQ(after, before);
    QStringList iifAfter;
    TIIFParser::CreateQBJIIF(iifAfter, "MM/DD/YY", Refs());
    EXPECT_EQ(iifAfter, iifBefore);
    // The payee path is still whole after writing, even though the writer lists its levels as
    // separate names.
    EXPECT_EQ(Lines[6]->MappedPayee(), "A:B:C");
}

// A single three-level path for the account, the name and the class.
TEST_F(QBJWriter, ThreeLevelHierarchiesListEveryLevelWithItsAncestors)
{
    Add({"1", Day(2024, 3, 1), 1, 0, "Expenses:Travel:Air", "6000:6100:6110", "Expense", "A:B:C", "Customer", "X:Y:Z"});
    const QString text = Write();
    const TXml x = ReadXml(text);
    ASSERT_TRUE(x.Error.isEmpty());
    // Accounts: the child first, then its parents in turn.
    EXPECT_EQ(x.Values("Name").mid(0, 3), (QStringList{"Air", "Travel", "Expenses"}));
    // Each account's number appears twice, in the same child-first order.
    EXPECT_EQ(x.Values("AccountNumber"), (QStringList{"6110", "6110", "6100", "6100", "6000", "6000"}));
    EXPECT_EQ(x.Values("AccountType"), (QStringList{"Expense", "Expense", "Expense"}));
    // Classes and customers the same way.
    EXPECT_EQ(x.Values("Name").mid(3), (QStringList{"Z", "Y", "X", "C", "B", "A"}));
    EXPECT_TRUE(x.Values("FullName").contains("Expenses:Travel"));
    EXPECT_TRUE(x.Values("FullName").contains("Expenses:Travel:Air"));
    EXPECT_TRUE(x.Values("FullName").contains("A:B:C"));
    EXPECT_TRUE(x.Values("FullName").contains("X:Y:Z"));
    // The dependency of the deepest account lists both ancestors, root first.
    const QRegularExpression dep(
        "<ParentRefDependency><ListIDInRequest>10000001-\\d+</ListIDInRequest>"
        "<listIDDependency>10000003-\\d+</listIDDependency>"
        "<listIDDependency>10000002-\\d+</listIDDependency></ParentRefDependency>");
    EXPECT_TRUE(dep.match(text).hasMatch()) << text.toStdString();
}

TEST_F(QBJWriter, DeepPathsAreSplitIntoAtMostAHundredLevels)
{
    // 5,000 levels: split level by level, the output would grow with the
    // square of the depth (every level lists its ancestors).
    QStringList parts;
    for (int i = 0; i < 5000; ++i) parts << "L" + QString::number(i);
    const QString deep = parts.join(u':');
    // The same 5000-level path serves as account and as class, with no account number.
    Add({"1", Day(2024, 3, 1), 1, 0, deep, "", "Expense", "", "", deep});
    Add({"1", Day(2024, 3, 1), 0, 1, "Bank", "", "Bank"});
    const QString text = Write();
    const TXml x = ReadXml(text);
    ASSERT_TRUE(x.Error.isEmpty()) << x.Error.toStdString();
    // Bounds the text to linear growth. Listing every ancestor of every level would far exceed 40
    // times the path length.
    EXPECT_LT(text.size(), 40 * deep.size());
    const QStringList names = x.Values("Name");
    // 100 accounts from the path plus Bank, 100 classes.
    EXPECT_EQ(x.Values("AccountAddRq@requestID").size(), 101);
    EXPECT_EQ(x.Values("ClassAddRq@requestID").size(), 100);
    // The deepest item keeps the levels past the 99th in its name.
    EXPECT_EQ(names.at(0), parts.mid(99).join(u':'));
    EXPECT_EQ(names.at(1), "L98");
    EXPECT_TRUE(names.contains("L0"));
    // A line's own reference keeps the account path unsplit.
    EXPECT_TRUE(x.Values("FullName").contains(deep));  // the line's account, whole
}

TEST_F(QBJWriter, NamesAreListedOnceUnderTheKindOfTheirFirstLine)
{
    // Bob, BOB and Bob are one name, since lookup ignores case. The kind of the first line,
    // Vendor, decides the single request.
    Add({"1", Day(2024, 3, 1), 1, 0, "Bank", "1", "Bank", "Bob", "Vendor"});
    Add({"1", Day(2024, 3, 1), 0, 1, "Bank", "1", "Bank", "BOB", "Customer"});
    Add({"1", Day(2024, 3, 1), 0, 1, "Bank", "1", "Bank", "Bob", "Employee"});
    // "Supplier" is not a kind the writer makes a request for.
    Add({"1", Day(2024, 3, 1), 1, 0, "Bank", "1", "Bank", "Sue", "Supplier"});
    const TXml x = ReadXml(Write());
    ASSERT_TRUE(x.Error.isEmpty());
    EXPECT_EQ(x.Elements.count("VendorAdd"), 1);
    EXPECT_EQ(x.Elements.count("CustomerAdd"), 0);
    EXPECT_EQ(x.Elements.count("EmployeeAdd"), 0);
    EXPECT_EQ(x.Elements.count("OtherNameAdd"), 0);
    // Every line refers to its name; Sue (no known kind) has no request but
    // is still referred to.
    EXPECT_EQ(x.Elements.count("EntityRef"), 4);
    const QStringList full = x.Values("FullName");
    EXPECT_EQ(full.count("Bob"), 3);
    EXPECT_EQ(full.count("Sue"), 1);
}

TEST_F(QBJWriter, AccountWithoutNumberGetsItsPositionTwice)
{
    // Only Bank has a number; Owner has an empty one.
    Add({"1", Day(2024, 3, 1), 1, 0, "Bank", "1000", "Bank"});
    Add({"1", Day(2024, 3, 1), 0, 1, "Owner", "", "Equity"});
    const TXml x = ReadXml(Write());
    // The expected numbers follow the test's name: Owner's generated number is listed twice, just
    // like Bank's.
    EXPECT_EQ(x.Values("AccountNumber"), (QStringList{"1000", "1000", "10001", "10001"}));
}

TEST_F(QBJWriter, EntriesWithoutNumbersSplitByDateAndZeroLinesAreLeftOut)
{
    // Comma as the decimal separator and dot for thousands, so the test fails if amounts are
    // formatted with the locale.
    rtl::Settings().DecimalSeparator = u',';
    rtl::Settings().ThousandSeparator = u'.';
    Add({"", Day(2024, 3, 1), 1234.5, 0, "Bank", "1000", "Bank"});
    // A line with zero debit and zero credit, which must be left out of the output.
    Add({"", Day(2024, 3, 1), 0, 0, "Bank", "1000", "Bank"});
    Add({"", Day(2024, 3, 1), 0, 1234.5, "Sales", "4000", "Income"});
    Add({"", Day(2024, 3, 2), 0.5, 0, "Bank", "1000", "Bank"});
    // Only the Mar 2 line is marked, so the IsAdjustment value is per entry.
    Lines[3]->SetIsAdjustment(true);
    const TXml x = ReadXml(Write());
    ASSERT_TRUE(x.Error.isEmpty());
    // With no entry number, lines are grouped by date, and the date in yyyymmdd form becomes the
    // reference.
    EXPECT_EQ(x.Values("RefNumber"), (QStringList{"20240301", "20240302"}));
    EXPECT_EQ(x.Values("TxnDate"), (QStringList{"2024-03-01", "2024-03-02"}));
    EXPECT_EQ(x.Values("IsAdjustment"), (QStringList{"false", "true"}));
    // XML amounts always use "." whatever the system's separator.
    EXPECT_EQ(x.Values("Amount"), (QStringList{"1234.50", "1234.50", "0.50"}));
    EXPECT_EQ(x.Elements.count("JournalDebitLine"), 2);
    EXPECT_EQ(x.Elements.count("JournalCreditLine"), 1);
}

TEST_F(QBJWriter, LargeJournalFileHoldsExactlyTheLinesOfTheText)
{
    // More lines than the writer keeps in memory at once.
    for (int i = 0; i < 12000; ++i) {
        const QString e = QString::number(i / 2 + 1);
        if (i % 2 == 0)
            Add({e, Day(2024, 1, 1) + i / 1000, double(1 + i % 97), 0, "Bank", "1000", "Bank", "Name " + QString::number(i % 50), "Vendor", "C"});
        else
            Add({e, Day(2024, 1, 1) + i / 1000, 0, double(1 + (i - 1) % 97), "Sales", "4000", "Income", "", "", "", "memo"});
    }
    const QString text = Write("Co", "ID");
    const QString path = Dir.filePath("big.qbj");
    QString message;
    // The file and the in-memory text are made in separate runs, so they are compared only after
    // masking.
    ASSERT_TRUE(CreateQBJFile(path, Refs(), "Co", "ID", TFileHelper::ASCIIIndex, false, {}, message));
    const QString written = QString::fromLatin1(ReadBytes(path));
    // Over 70000 lines means the file is written in many pieces rather than held whole.
    EXPECT_GT(written.count("\r\n"), 70000);
    EXPECT_EQ(MaskQBJ(written), MaskQBJ(text));
    EXPECT_TRUE(ReadXml(written).Error.isEmpty());
}

TEST_F(QBJWriter, ListsCrossingTheFilePiecesGiveTheTextOfOnePiece)
{
    // Three-level accounts, customers and classes (each with its
    // dependency), vendors, employees and other names, some of them with
    // texts to escape or past ASCII; one account on many lines.
    const QString cafe = QString::fromUtf8("Caf\u00e9 \U0001F600");
    for (int i = 0; i < 30; ++i) {
        const QString n = QString::number(i);
        const QString kind = i % 3 == 0 ? "Vendor" : i % 3 == 1 ? "Employee" : "Other";
        Add({n, Day(2024, 1, 1 + i % 28), 10.0 + i, 0, "Assets" + QString::number(i % 3) + ":Sub " + n + ":Leaf <" + n + ">",
             "1" + n + ":2" + n + ":3" + n, "Bank", "Cust & " + QString::number(i % 4) + ":" + cafe + ":Job " + n, "Customer",
             "Region" + QString::number(i % 2) + ":Area " + n + ":Team " + n});
        Add({n, Day(2024, 1, 1 + i % 28), 0, 10.0 + i, "Expenses:Travel & Meals:" + cafe, "6000:6100:6110", "Expense",
             "Name " + n, kind, "", "memo " + n});
    }
    const QString whole = MaskQBJ(Write("Co", "ID"));
    ASSERT_GT(whole.count("<ParentRefDependency>"), 100);

    // The reference line of the account on many lines is the same on each,
    // its full name escaped level by level.
    QStringList refs;
    for (const QString& line : whole.split("\r\n"))
        if (line.startsWith("<AccountRef>") && line.contains("Expenses:Travel")) refs << line;
    // Exactly one reference per line for the thirty "Expenses:Travel & Meals" lines, and all of
    // them are identical.
    ASSERT_EQ(refs.size(), 30);
    EXPECT_EQ(refs.count(refs[0]), 30);
    EXPECT_TRUE(refs[0].endsWith("<FullName>Expenses:Travel &amp; Meals:" + cafe + "</FullName></AccountRef>"))
        << refs[0].toStdString();

    // Its destructor puts the default piece size back even when an ASSERT below leaves the test
    // early.
    struct TPieceSize {
        ~TPieceSize() { SetQBJPieceCharsForTests(0); }
    } restore;
    // These sizes range from one character to more than a whole list, so cuts fall in every kind
    // of place.
    for (const qsizetype piece : {1, 7, 300, 5000}) {
        SetQBJPieceCharsForTests(piece);
        const QString path = Dir.filePath(QString("piece%1.qbj").arg(piece));
        QString message;
        ASSERT_TRUE(CreateQBJFile(path, Refs(), "Co", "ID", TFileHelper::UTF8Index, false, {}, message))
            << message.toStdString();
        const QByteArray bytes = ReadBytes(path);
        // The UTF-8 index writes a byte order mark. It is stripped before decoding so that the
        // rest compares with the single-piece text.
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(MaskQBJ(QString::fromUtf8(bytes.mid(3))), whole) << piece;
    }
}

TEST_F(QBJWriter, CompanyDefaults)
{
    Add({"1", Day(2024, 3, 1), 1, 0, "Bank", "1000", "Bank"});
    const TXml x = ReadXml(Write());
    // With no company given, the name defaults to "Company1".
    EXPECT_EQ(x.Values("CompanyName"), QStringList{"Company1"});
    // With no company id given, a GUID-shaped UUID is made. Hex digits of either case are
    // accepted.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$", QRegularExpression::CaseInsensitiveOption)
                    .match(x.Values("UUID").value(0))
                    .hasMatch());
}

TEST_F(QBJWriter, TParsedNameSplitsItsName)
{
    TParsedName n(30, 4, " raw text ");
    // The constructor keeps the name raw, spaces included.
    EXPECT_EQ(n.Name(), " raw text ");
    EXPECT_TRUE(n.ListID().startsWith("30000005-"));
    n.SetName("  John Smith ");
    // SetName trims the name and splits it at the space into a first and a last name.
    EXPECT_EQ(n.Name(), "John Smith");
    EXPECT_EQ(n.FirstName(), "John");
    EXPECT_EQ(n.LastName(), "Smith");
    n.SetName("Madonna");
    // A one-word name becomes the first name, and the last name is left empty.
    EXPECT_EQ(n.FirstName(), "Madonna");
    EXPECT_EQ(n.LastName(), "");
}

TEST_F(QBJWriter, PerFileModeWritesOneWellFormedFilePerSource)
{
    // The last field sends a line to a source. Lines with 0 end up in a.QBJ and lines with 1 in
    // b.QBJ, as the amounts checked below show.
    Add({"1", Day(2024, 1, 31), 5, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 0});
    Add({"1", Day(2024, 1, 31), 0, 5, "Expenses:Travel", "6000:6100", "Expense", "", "", "", "", 3, 0});
    Add({"1", Day(2024, 2, 1), 7, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 1});
    Add({"1", Day(2024, 2, 1), 0, 7, "Expenses:Travel", "6000:6100", "Expense", "", "", "", "", 3, 1});
    const QStringList sources = {Dir.filePath("a.csv"), Dir.filePath("b.csv")};
    QString message;
    // The path is empty in per-source mode. Each output is named after its source with ".QBJ" and
    // placed beside it.
    ASSERT_TRUE(CreateQBJFile("", Refs(), "Co", "", 0, true, sources, message));
    EXPECT_TRUE(message.isEmpty());
    const QString a = QString::fromLatin1(ReadBytes(Dir.filePath("a.QBJ")));
    const QString b = QString::fromLatin1(ReadBytes(Dir.filePath("b.QBJ")));
    const TXml xa = ReadXml(a), xb = ReadXml(b);
    EXPECT_TRUE(xa.Error.isEmpty() && xb.Error.isEmpty());
    // The second file splits the same accounts again, from the journal as it was.
    EXPECT_EQ(xa.Values("Name"), (QStringList{"Bank", "Travel", "Expenses"}));
    // The second file lists the same three accounts. Splitting for the first file did not mark
    // them as already written.
    EXPECT_EQ(xb.Values("Name"), (QStringList{"Bank", "Travel", "Expenses"}));
    EXPECT_EQ(xa.Values("Amount"), (QStringList{"5.00", "5.00"}));
    EXPECT_EQ(xb.Values("Amount"), (QStringList{"7.00", "7.00"}));

    // Two sources that would give the same output name.
    const QStringList clash = {Dir.filePath("c.csv"), Dir.filePath("c.txt")};
    message.clear();
    // c.csv and c.txt would both produce c.QBJ, so the call fails and the message names the second
    // source.
    EXPECT_FALSE(CreateQBJFile("", Refs(), "Co", "", 0, true, clash, message));
    EXPECT_TRUE(message.contains("c.txt")) << message.toStdString();
    // The first source's file was written before the clash was found, and it keeps its 5.00
    // amounts.
    EXPECT_TRUE(ReadXml(QString::fromLatin1(ReadBytes(Dir.filePath("c.QBJ")))).Values("Amount").contains("5.00"));

    // A failed write.
    message.clear();
    // The directory does not exist, so the write fails and the message explains why.
    EXPECT_FALSE(CreateQBJFile(Dir.filePath("no/such/x.qbj"), Refs(), "Co", "", 0, false, {}, message));
    EXPECT_FALSE(message.isEmpty());
}

}  // namespace
