// The fast ways of the row reader against the full rules: the range
// splitter against the splitter as it was written before it kept ranges,
// and the mapping of a split line against the mapping of its list of
// texts, over random lines; the account memo against a search by label.
#include "formats/CSVParser.h"
#include "formats/CSVParserInternal.h"
#include "formats/CSVRowReader.h"

#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/TextHelper.h"
#include "model/rtl.h"

#include "CSVTestState.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <set>

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using csvparser_internal::WholeLineQuoted;

constexpr QChar kQuote = u'"';
inline bool IsBlank(QChar c) { return c.unicode() <= 32; }

// The splitter building a text per field, kept as the reference.
void ReferenceSplit(const QString& Line, QStringList& Fields, QChar Separator)
{
    Fields.clear();
    // N, the length of the line as given, bounds the scan even when the
    // steps below shorten the line; position N always ends the last field.
    const qsizetype N = Line.size();
    if (N == 0)
        return;

    // Trim the blanks at both ends. A blank that is the separator itself (a
    // tab) is a field boundary and stays, so that empty first or last cells
    // of a tab-separated line keep their columns.
    const QChar* L = Line.constData();
    qsizetype b = 0, e = N;
    while (b < e && IsBlank(L[b]) && L[b] != Separator)
        ++b;
    while (e > b && IsBlank(L[e - 1]) && L[e - 1] != Separator)
        --e;
    // A UTF-8 byte-order mark read as single-byte text.
    if (e - b >= 4 && L[b] == QChar(0x00EF) && L[b + 1] == QChar(0x00BB) && L[b + 2] == QChar(0x00BF))
        b += 3;

    const QChar* s = L + b;
    qsizetype len = e - b;
    // A record wrapped in quotes as a whole: the text between the outer
    // quotes, each pair of quotes made one.
    QString unwrapped;
    if (WholeLineQuoted(s, len, Separator)) {
        unwrapped.reserve(len - 2);
        for (qsizetype i = 1; i < len - 1; ++i) {
            unwrapped += s[i];
            if (s[i] == kQuote && i + 1 < len - 1 && s[i + 1] == kQuote)
                ++i;
        }
        s = unwrapped.constData();
        len = unwrapped.size();
    }

    QString buffer;
    qsizetype runStart = -1;  // start of plain characters not yet in the buffer
    auto flush = [&](qsizetype upTo) {
        if (runStart >= 0) {
            buffer.append(s + runStart, upTo - runStart);
            runStart = -1;
        }
    };
    auto endField = [&]() {
        const QChar* d = buffer.constData();
        qsizetype fb = 0, fe = buffer.size();
        auto trim = [&]() {
            while (fb < fe && IsBlank(d[fb]))
                ++fb;
            while (fe > fb && IsBlank(d[fe - 1]))
                --fe;
        };
        trim();
        while (fe - fb >= 3 && d[fb] == kQuote && d[fe - 1] == kQuote) {
            ++fb;
            --fe;
        }
        trim();
        const QString f(d + fb, fe - fb);
        buffer.resize(0);  // keeps its capacity for the next field
        Fields.append(f);
        // A date written with "/" or "-" shows that dots do not separate
        // dates in this file. The cheap tests go first: the date reader is
        // only asked about fields that could change the answer.
        if (TDateHelper::IsDotConsideredAsSeparator() && (f.contains(u'/') || f.contains(u'-'))
            && TDateHelper::IsDate(f))
            TDateHelper::ConsiderDotAsSeparator(false);
    };

    bool inQuote = false;
    QChar previous;  // the last character that is not blank (tabs count)
    // i is 0-based; its position in the rules is i + 1.
    for (qsizetype i = 0; i < len; ++i) {
        if (i > 0) {
            const QChar p = s[i - 1];
            if (!IsBlank(p) || p == u'\t')
                previous = p;
        }
        const QChar c = s[i];
        bool ended = false;
        if (c == kQuote) {
            flush(i);
            if (inQuote) {
                if (i + 1 < N && i + 1 < len && s[i + 1] == kQuote) {
                    // An escaped quote; the next position is skipped.
                    buffer += kQuote;
                    if (i + 2 == N) {
                        // The skipped position is the last one: it still ends
                        // the field.
                        endField();
                        return;
                    }
                    ++i;
                    continue;
                }
                inQuote = false;  // a closing quote
            } else if (previous.isNull() || previous == Separator) {
                inQuote = true;  // an opening quote
            } else {
                buffer += kQuote;  // a quote inside text opens a quoted stretch
                inQuote = true;
            }
        } else if (c == Separator && !inQuote) {
            flush(i);
            endField();
            ended = true;
        } else if (runStart < 0) {
            runStart = i;
        }
        if (i + 1 == N) {
            flush(i + 1);
            if (!ended)
                endField();
            if (c == Separator)
                Fields.append(QString());
        }
    }
    if (len < N) {
        // Position N lies past the shortened line: it adds nothing but still
        // ends the last field.
        flush(len);
        endField();
    }
}

QString Show(const QString& s)
{
    QString r;
    for (QChar c : s)
        r += c.unicode() < 32 || c.unicode() > 126 ? QStringLiteral("<%1>").arg(c.unicode(), 0, 16) : QString(c);
    return r;
}

// The label a row's account is looked up by: that of the name, number and
// type, or of the split of a name of numbers and names ("1000 · Checking"),
// which is the label its account gets.
QString LookupLabel(const QString& name, const QString& number, const QString& type)
{
    QString names, numbers;
    if (name.contains(QChar(0x00B7)) && TParsedAccount::SplitAccountIDName(name, names, numbers))
        return TParsedAccount::GetAccountLabel(names, numbers, type);
    return TParsedAccount::GetAccountLabel(name, number, type);
}

// Maps a row and checks that it went to the account a search by label
// finds before, or to a new account when there is none.
template <class TRow>
void MapAndCheckAccount(const TCSVRowColumns& columns, const TRow& row, const QString& label,
                        TParsedTransaction& T, bool& mapped)
{
    const TParsedAccount* expected = TParsedAccount::FindAccount(label);
    const int before = ParsedAccounts().Count();
    mapped = MapRowToTransaction(columns, row, T);
    if (expected) {
        EXPECT_EQ(T.Account(), expected);
    } else {
        ASSERT_EQ(ParsedAccounts().Count(), before + 1);
        EXPECT_EQ(T.Account(), ParsedAccounts()[before]);
    }
}

class LineFieldsTest : public CSVRowTest {};

// A random line of characters that matter to the splitter.
QString RandomLine(std::mt19937& rng)
{
    static const char16_t pieces[] = {u'a', u'b', u' ', u'\t', u'"', u'"', u',', u',', u';',
                                      u'/', u'-', u'1', u'2', u'.', 0x00B7, u'\r', 0};
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1);
    QString s;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) s += QChar(pieces[pick(rng)]);
    switch (rng() % 8) {
    case 0:  // wrapped in quotes as a whole
        s = u'"' + s + u'"';
        break;
    case 1:  // a byte-order mark read as single-byte text
        s = QString(QChar(0xEF)) + QChar(0xBB) + QChar(0xBF) + s;
        break;
    case 2:  // a date, which changes the date reader's dot setting
        s += QStringLiteral(",01/02/2024");
        break;
    default:
        break;
    }
    return s;
}

TEST_F(LineFieldsTest, RangesGiveTheFieldsOfTheFullRules)
{
    std::mt19937 rng(20261214);
    TCSVLineFields reused;  // one object for every line, as the row reader uses it
    for (int round = 0; round < 200000; ++round) {
        const QString line = RandomLine(rng);
        const QChar sep = round % 3 == 0 ? QChar(u'\t') : QChar(u',');
        const bool dots = round % 2 == 0;

        TDateHelper::ConsiderDotAsSeparator(dots);
        QStringList expected{QStringLiteral("stale")};
        ReferenceSplit(line, expected, sep);
        const bool expectedDots = TDateHelper::IsDotConsideredAsSeparator();

        TDateHelper::ConsiderDotAsSeparator(dots);
        QStringList fields{QStringLiteral("stale")};
        SplitDelimitedLine(line, fields, sep);
        ASSERT_EQ(fields, expected) << Show(line).toStdString();
        ASSERT_EQ(TDateHelper::IsDotConsideredAsSeparator(), expectedDots) << Show(line).toStdString();

        TDateHelper::ConsiderDotAsSeparator(dots);
        reused.Split(line, sep);
        ASSERT_EQ(reused.Count(), expected.size()) << Show(line).toStdString();
        for (qsizetype i = 0; i < expected.size(); ++i)
            ASSERT_EQ(reused.Field(i).toString(), expected.at(i)) << Show(line).toStdString();
        ASSERT_TRUE(reused.Field(expected.size()).isEmpty());
        ASSERT_TRUE(reused.Field(-1).isEmpty());
        ASSERT_EQ(TDateHelper::IsDotConsideredAsSeparator(), expectedDots) << Show(line).toStdString();

        // Counting gives the same number, and tells the date reader the
        // same only when asked to.
        TDateHelper::ConsiderDotAsSeparator(dots);
        ASSERT_EQ(reused.CountFields(line, sep, true), expected.size()) << Show(line).toStdString();
        ASSERT_EQ(TDateHelper::IsDotConsideredAsSeparator(), expectedDots) << Show(line).toStdString();
        TDateHelper::ConsiderDotAsSeparator(dots);
        ASSERT_EQ(reused.CountFields(line, sep, false), expected.size()) << Show(line).toStdString();
        ASSERT_EQ(TDateHelper::IsDotConsideredAsSeparator(), dots) << Show(line).toStdString();
    }
}

// Everything a mapped row can set on a transaction, as one comparable text.
QString Describe(const TParsedTransaction& T)
{
    QStringList s;
    s << T.RawDate() << QString::number(T.TransDate(), 'g', 17) << QString::number(T.Date(), 'g', 17)
      << T.TransType() << QString::number(T.TransactionType()) << T.RawCheckNum() << T.CheckNum()
      << T.Reference() << T.Reference2() << QString::number(T.AmountIn(), 'g', 17)
      << QString::number(T.AmountOut(), 'g', 17) << T.RawName() << T.Payee() << T.MappedPayee()
      << T.NameType() << T.RawSplitName() << T.RawMemo() << T.Memo() << T.RawCategory()
      << T.RawTag() << T.MappedCategory() << T.RawClass() << T.ParentClass() << T.IIFType()
      << T.Entry() << QString::number(T.IsAdjustment()) << QString::number(T.Billable())
      << QString::number(T.HasAmount()) << QString::number(T.HasCategory())
      << QString::number(T.Splits().Count()) << QString::number(T.isTouched());
    for (const TParsedTransaction* S : T.Splits())
        s << QString::number(S->Amount(), 'g', 17) << S->RawCategory() << S->RawMemo();
    if (const TParsedAccount* A = T.Account())
        s << A->AccountLabel() << A->AccountName() << A->AccountID() << A->AccountRawType()
          << QString::number(A->AccountType()) << A->BankID() << A->Currency();
    return s.join(u'|');
}

// A random data row for the header of MappingOfASplitLineEqualsMappingOfItsTexts.
QString RandomRow(std::mt19937& rng)
{
    auto any = [&](std::initializer_list<const char16_t*> values) {
        const auto* p = values.begin() + rng() % values.size();
        return QString::fromUtf16(*p);
    };
    QStringList cells;
    cells << any({u"1", u"2", u" 3 ", u"", u"A-7"})                                       // Entry
          << any({u"01/02/2024", u"01/02/2024", u"12/31/2023", u"", u"2024-03-04", u"x"})  // Date
          << any({u"", u"DR", u"CR", u"debit", u"Credit", u"500", u"+", u"PAYMENT"})        // Type
          << any({u"", u"0", u"CHECK #1234", u"CHK", u"'77'", u"00123"})                    // Check
          << any({u"Checking", u"Checking", u"checking", u"Savings", u"",
                  u"1000 \u00B7 Checking", u"1000 \u00B7 Checking:1010 \u00B7 Petty",
                  u"Visa 1234", u" Petty Cash "})                                           // Account
          << any({u"", u"", u"1234", u"1000"})                                               // Number
          << any({u"", u"", u"Credit Card", u"Bank"})                                        // AccType
          << any({u"", u"USD", u"978", u"EURO"})                                             // Cur
          << any({u"", u"", u"12.50", u"1,234.56", u"(5.00)", u"7-", u"$3", u"0"})           // Debit
          << any({u"", u"", u"12.50", u"1.234,56", u"9 DR", u"abc"})                         // Credit
          << any({u"Invoice 7 for services", u"Invoice 7 for services", u"two  spaces",
                  u"Caf\u00E9 &amp; Bar", u"", u"\u2018quoted\u2019", u"a, b"})              // Memo
          << any({u"Acme Ltd", u"Acme Ltd", u"VENDOR/Globex", u"CUSTOMER / Hooli", u"",
                  u"Jane \u00B7 Doe"})                                                       // Name
          << any({u"Admin", u"Admin", u"", u"Sales"})                                        // Class
          << any({u"", u"Rent/Tag1, Tag2", u"Office"})                                       // Category
          << any({u"", u"yes", u"no", u"1"})                                                 // Adj
          << any({u"", u"10", u"0", u"-2.5"});                                               // Split
    // Quote the cells that need it, and some that do not.
    for (QString& c : cells) {
        if (c.contains(u',') || c.contains(u'"') || rng() % 6 == 0) {
            c.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            c = u'"' + c + u'"';
        }
    }
    if (rng() % 10 == 0) cells.removeLast();  // a short row
    return cells.join(u',');
}

TEST_F(LineFieldsTest, MappingOfASplitLineEqualsMappingOfItsTexts)
{
    const QStringList header = QStringLiteral(
        "Entry,Date,Type,Check,Account,Number,AccType,Cur,Debit,Credit,Memo,Name,Class,Category,"
        "Adj,Split").split(u',');
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        TCSVConfig c;
        ClearCSVConfig(c);
        c.CFieldSeparator = u',';
        c.CDateFormat = QStringLiteral("m/d/y");
        c.EntryField = "Entry";
        c.DateField = "Date";
        c.ColumnTypeField = "Type";
        c.CheckField = "Check";
        c.AccountField = "Account";
        c.AccountIDField = "Number";
        c.AccountTypeField = "AccType";
        c.CurrencyField = "Cur";
        c.MemoField = "Memo";
        c.NameField = "Name";
        c.ClassField = "Class";
        c.CategoryField = "Category";
        c.AdjustmentField = "Adj";
        if (variant == 0) {
            c.AmountInField = "Credit";
            c.AmountOutField = "Debit";
        } else if (variant == 1) {
            c.AmountField = "Debit";
            c.BankIDField = "Check";
            c.Memo2Field = "Entry";
        } else {
            c.AmountInField = "Debit";
            c.AmountOutField = "Debit";
            c.SetSplitCount(1);
            c.SplitFields[0].AmountField = "Split";
        }
        const TCSVRowColumns byTexts(header, c);
        const TCSVRowColumns byRanges(header, c);
        TCSVLineFields fields;
        QStringList texts;
        std::mt19937 rng(7 + variant);
        for (int round = 0; round < 4000; ++round) {
            const QString line = RandomRow(rng);
            SplitDelimitedLine(line, texts, u',');
            while (texts.size() < header.size()) texts.append(QString());
            fields.Split(line, u',');

            auto* A = new TParsedTransaction;
            auto* B = new TParsedTransaction;
            list.Add(A);
            list.Add(B);
            SCOPED_TRACE(line.toStdString());
            const QString label = LookupLabel(texts[4], texts[5], texts[6]);
            bool a = false, b = false;
            // The second row finds the account of the first one, unless the
            // first one's name was a numbered name that its account split
            // into name and number.
            MapAndCheckAccount(byTexts, texts, label, *A, a);
            MapAndCheckAccount(byRanges, fields, label, *B, b);
            ASSERT_EQ(a, b);
            ASSERT_EQ(Describe(*A), Describe(*B));
            if (HasFailure()) return;
            if (round % 1000 == 999) {  // new accounts from here on
                list.Clear();
                TParsedAccount::FreeAllAccounts();
            }
        }
    }
}

// The account memo gives the account a search by label gives, also when
// accounts are freed, renamed or added between rows.
TEST_F(LineFieldsTest, RememberedAccountIsTheOneASearchByLabelFinds)
{
    const QStringList header{"Date", "Account", "Number", "Amount"};
    TCSVConfig c;
    ClearCSVConfig(c);
    c.CFieldSeparator = u',';
    c.CDateFormat = QStringLiteral("m/d/y");
    c.DateField = "Date";
    c.AccountField = "Account";
    c.AccountIDField = "Number";
    c.AmountField = "Amount";
    const TCSVRowColumns columns(header, c);
    const char16_t* names[] = {u"Checking", u"Savings", u"1000 \u00B7 Checking", u"Cash"};
    const char16_t* numbers[] = {u"", u"", u"1000", u"7"};
    std::mt19937 rng(99);
    TCSVLineFields fields;
    for (int round = 0; round < 20000; ++round) {
        const QString name = QString::fromUtf16(names[rng() % 4]);
        const QString number = QString::fromUtf16(numbers[rng() % 4]);
        const QString line = QStringLiteral("01/02/2024,") + name + u',' + number + QStringLiteral(",5");
        fields.Split(line, u',');

        auto* T = new TParsedTransaction;
        list.Add(T);
        bool mapped = false;
        MapAndCheckAccount(columns, fields, LookupLabel(name, number, QString()),
                           *T, mapped);
        ASSERT_TRUE(mapped);
        if (HasFailure()) {
            ADD_FAILURE() << line.toStdString();
            return;
        }

        switch (rng() % 50) {
        case 0:  // everything freed
            list.Clear();
            TParsedAccount::FreeAllAccounts();
            break;
        case 1:  // an account renamed from outside
            if (!ParsedAccounts().IsEmpty())
                ParsedAccounts()[int(rng() % ParsedAccounts().Count())]->SetAccountName(
                    QString::fromUtf16(names[rng() % 4]));
            break;
        case 2:  // an account added with a label that may already be there
            (new TParsedAccount)->SetAccountName(QString::fromUtf16(names[rng() % 4]));
            break;
        default:
            break;
        }
    }
}

// Neighbouring rows with equal values share their texts.
TEST_F(LineFieldsTest, EqualValuesOfNeighbouringRowsShareTheirText)
{
    TCSVConfig c;
    ClearCSVConfig(c);
    c.CFieldSeparator = u',';
    c.CDateFormat = QStringLiteral("m/d/y");
    c.DateField = "Date";
    c.MemoField = "Memo";
    c.AmountField = "Amount";
    QStringList lines{"Date,Memo,Amount", "01/02/2024,Rent for May,5", "01/02/2024,Rent for May,-5",
                      "01/03/2024,Rent for June,7"};
    ASSERT_EQ(ParseCSVRows(lines, c, &list, {}, {}, {}, QString(), 0), 3);
    EXPECT_EQ(list[0]->RawMemo(), "Rent for May");
    EXPECT_TRUE(list[0]->RawMemo().isSharedWith(list[1]->RawMemo()));
    EXPECT_TRUE(list[0]->RawDate().isSharedWith(list[1]->RawDate()));
    EXPECT_EQ(list[2]->RawMemo(), "Rent for June");
    EXPECT_EQ(list[2]->RawDate(), "01/03/2024");
}

// The setters' normalisation looks for the replaced texts before it
// replaces: random texts give what the replacements themselves give.
TEST(NormalizeSpecialCharsTest, ShortcutGivesWhatTheReplacementsGive)
{
    auto replaceAll = [](const QString& s, const QString& from, const QString& to) {
        return rtl::StringReplace(s, from, to, rtl::rfReplaceAll | rtl::rfIgnoreCase);
    };
    const char16_t* pieces[] = {u"&", u"amp;", u"AMP;", u"Amp", u";", u" ", u"\u00B7", u"\u2022",
                                u"\u2018", u"a", u"Smith", u"\u00E9"};
    std::mt19937 rng(5);
    for (int round = 0; round < 20000; ++round) {
        QString s;
        for (int n = int(rng() % 8); n > 0; --n) s += QString::fromUtf16(pieces[rng() % std::size(pieces)]);
        QString want = replaceAll(s, QStringLiteral(u"\u00B7"), QStringLiteral("-"));
        want = replaceAll(want, QStringLiteral(" &amp; "), QStringLiteral(" and "));
        want = replaceAll(want, QStringLiteral("&amp;"), QStringLiteral("and"));
        want = replaceAll(want, QStringLiteral(u"\u2022"), QStringLiteral("-"));
        want = replaceAll(want, QStringLiteral(u"\u2018"), QStringLiteral("'"));
        ASSERT_EQ(NormalizeSpecialChars(s), want) << s.toStdString();
    }
    const QString plain = QString::fromLatin1("Smith & Sons");
    EXPECT_TRUE(NormalizeSpecialChars(plain).isSharedWith(plain));  // no copy
}

}  // namespace
