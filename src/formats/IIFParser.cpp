// The IIF general-journal writer.
#include "formats/IIFParser.h"

#include "formats/QBJParser.h"
#include "model/DateHelper.h"
#include "model/EnumTable.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QHash>

#include <cmath>
#include <string>

namespace {

// How the IIF writer cuts each text of a journal line, one row per field
// in enum order: CleanIIFText with Limit, or (not Clean) the first Limit
// characters as they stand.
struct TIIFCut {
    TIIFField Field;
    bool Clean;
    int Limit;
};
constexpr TIIFCut kIIFCuts[] = {
    {TIIFField::Account, true, kIIFLevelChars},
    {TIIFField::Entry, false, 11},
    {TIIFField::Name, true, kIIFLevelChars},
    {TIIFField::Class, true, 0},
    {TIIFField::Memo, true, 0},
};
static_assert(KeyedByEnum(kIIFCuts, std::size_t(TIIFField::Count), [](const TIIFCut& c) { return c.Field; }),
              "one row per field, in enum order");

const QStringList& TrnsHeader()
{
    static const QStringList h = {
        QStringLiteral("!TRNS"), QStringLiteral("DATE"),  QStringLiteral("TRNSTYPE"),
        QStringLiteral("ACCNT"), QStringLiteral("DOCNUM"), QStringLiteral("NAME"),
        QStringLiteral("CLASS"), QStringLiteral("AMOUNT"), QStringLiteral("MEMO")};
    return h;
}

const QStringList& SplHeader()
{
    static const QStringList h = [] {
        QStringList l = TrnsHeader();
        l[0] = QStringLiteral("!SPL");
        return l;
    }();
    return h;
}

// Appends one field of an IIF line to `line`: tabs removed, line breaks
// turned into spaces. `tab` puts a tab before the field.
void AppendIIFField(std::u16string& line, QStringView field, bool tab = true)
{
    if (tab) line.push_back(u'\t');
    const char16_t* p = field.utf16();
    const std::size_t n = std::size_t(field.size());
    std::size_t i = 0;
    while (i < n && p[i] != u'\t' && p[i] != u'\r' && p[i] != u'\n') ++i;
    if (i > 0) line.append(p, i);
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'\t') continue;
        line.push_back(c == u'\r' || c == u'\n' ? u' ' : c);
    }
}

// True when `s` is a field as it stands: CleanIIFText(s, limit) is `s`,
// and it holds no tab and no line break. Most texts need no change at
// all: one look at them decides.
bool IsPlainField(const QString& s, int limit)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const std::size_t n = std::size_t(s.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Letters, digits and most signs are never special.
        if (p[i] > u']' || (p[i] > u'"' && p[i] < u'[' && p[i] != u':')) {
            ++run;
            continue;
        }
        switch (p[i]) {
        case u'[':
        case u']':
        case u'"':
        case u'\t':
        case u'\r':
        case u'\n': return false;
        case u':':
            if (limit > 0 && (i == 0 || run > std::size_t(limit))) return false;
            run = 0;
            break;
        default: ++run; break;
        }
    }
    return limit <= 0 || run <= std::size_t(limit);
}

// Appends CleanIIFText(s, limit) as a field of an IIF line.
void AppendCleanField(std::u16string& line, const QString& s, int limit)
{
    if (IsPlainField(s, limit)) {
        line.push_back(u'\t');
        if (!s.isEmpty()) line.append(reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size()));
        return;
    }
    AppendIIFField(line, CleanIIFText(s, limit));
}

// Appends IIFFieldText(field, s) as a field of an IIF line.
void AppendText(std::u16string& line, TIIFField field, const QString& s)
{
    const TIIFCut& cut = kIIFCuts[std::size_t(field)];
    if (cut.Clean)
        AppendCleanField(line, s, cut.Limit);
    else
        AppendIIFField(line, QStringView(s).left(cut.Limit));
}

// The text as an IIF field holds it (no tabs, no line breaks).
QString FieldText(const QString& s)
{
    std::u16string f;
    AppendIIFField(f, s, false);
    return f.size() == std::size_t(s.size()) ? s : QString(reinterpret_cast<const QChar*>(f.data()), qsizetype(f.size()));
}

// Appends a text that is already a field as it stands.
void AppendField(std::u16string& line, const QString& s)
{
    line.push_back(u'\t');
    if (!s.isEmpty()) line.append(reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size()));
}

QString ToQString(const std::u16string& line)
{
    return QString(reinterpret_cast<const QChar*>(line.data()), qsizetype(line.size()));
}

// Writes journal lines with one date format, remembering the text of the
// last date (the lines of a journal come in runs of one date).
class TIIFLineWriter {
public:
    explicit TIIFLineWriter(const QString& aDateFormat)
        : FPattern(TDateHelper::NormalizeDateFormat(aDateFormat))
    {
    }

    // Appends the line of T to `lines`.
    void Add(QStringList& lines, const TParsedTransaction& T, bool first)
    {
        // Built in a buffer that keeps its capacity, then stored at its
        // exact size: a large journal keeps a million of these lines.
        FBuffer.clear();
        Append(FBuffer, T, first);
        lines << ToQString(FBuffer);
    }

    // Appends the text of T's line (without a line break) to `line`.
    void Append(std::u16string& line, const TParsedTransaction& T, bool first)
    {
        const TParsedAccount* acc = T.Account();
        line.append(first ? u"TRNS" : u"SPL");
        AppendField(line, DateText(T.Date()));
        line.append(u"\tGENERAL JOURNAL");
        AppendField(line, AccountText(acc));
        AppendText(line, TIIFField::Entry, T.Entry());
        AppendText(line, TIIFField::Name, T.MappedPayee());
        AppendText(line, TIIFField::Class, T.ClassTag());
        AppendAmount(line, -T.Amount());
        AppendText(line, TIIFField::Memo, T.Memo());
    }

private:
    // The account field, made once per account.
    const QString& AccountText(const TParsedAccount* acc)
    {
        auto it = FAccountTexts.constFind(acc);
        if (it == FAccountTexts.constEnd()) {
            QString store;
            const QString name = acc ? acc->FinalAccountNameIIF() : QString();
            it = FAccountTexts.insert(acc, FieldText(IIFFieldText(TIIFField::Account, name, store).toString()));
        }
        return it.value();
    }

    // Appends the amount field, by "0.00;-0.00". The lines of an entry
    // mostly share one size, so the text of the last size is kept: a
    // negative value is that text after "-" (the pattern's negative
    // section), unless it rounds to zero, which both signs write alike.
    void AppendAmount(std::u16string& line, double v)
    {
        const double size = std::fabs(v);
        if (!FHasAmount || size != FSize) {
            FSizeText = FieldText(rtl::FormatFloat(FAmountPattern, size));
            if (FZeroText.isNull()) FZeroText = FieldText(rtl::FormatFloat(FAmountPattern, 0.0));
            FSizeIsZero = FSizeText == FZeroText;
            FSize = size;
            FHasAmount = !std::isnan(size);
        }
        line.push_back(u'\t');
        if (v < 0 && !FSizeIsZero) line.push_back(u'-');
        line.append(reinterpret_cast<const char16_t*>(FSizeText.constData()), std::size_t(FSizeText.size()));
    }

    const QString& DateText(TDate d)
    {
        if (!FHasDate || d != FDate) {
            FDateText = FieldText(rtl::FormatDateTime(FPattern, d));
            FDate = d;
            FHasDate = true;
        }
        return FDateText;
    }

    const QString FAmountPattern = QStringLiteral("0.00;-0.00");
    bool FHasAmount = false;
    double FSize = 0;
    QString FSizeText;
    bool FSizeIsZero = false;
    QString FZeroText;
    std::u16string FBuffer;
    QHash<const TParsedAccount*, QString> FAccountTexts;
    QString FPattern;
    bool FHasDate = false;
    TDate FDate = 0;
    QString FDateText;
};

const QString& EndTrns()
{
    static const QString e = QStringLiteral("ENDTRNS");
    return e;
}

// Where the IIF journal goes: a list of lines (one QString each), or one
// text in which every line ends with CR LF (TFileHelper::WriteTextToFile).
class TIIFLineList {
public:
    explicit TIIFLineList(QStringList& lines) : FLines(lines) {}
    void AddHeader() { TIIFParser::QBJTransactionsHeader(FLines); }
    void AddLine(TIIFLineWriter& writer, const TParsedTransaction& T, bool first) { writer.Add(FLines, T, first); }
    void AddEndTrns() { FLines << EndTrns(); }

private:
    QStringList& FLines;
};

class TIIFText {
public:
    explicit TIIFText(std::u16string& text) : FText(text) {}
    void AddHeader()
    {
        QStringList header;
        TIIFParser::QBJTransactionsHeader(header);
        for (const QString& line : header) AddLine(line);
    }
    void AddLine(TIIFLineWriter& writer, const TParsedTransaction& T, bool first)
    {
        writer.Append(FText, T, first);
        EndLine();
    }
    void AddEndTrns() { AddLine(EndTrns()); }

private:
    void AddLine(const QString& line)
    {
        FText.append(reinterpret_cast<const char16_t*>(line.constData()), std::size_t(line.size()));
        EndLine();
    }
    void EndLine() { FText.append(TFileHelper::LineBreak.utf16(), std::size_t(TFileHelper::LineBreak.size())); }

    std::u16string& FText;
};

// The lines of one IIF journal, made piece by piece: the header, then
// each entry's lines with "ENDTRNS" after it. An entry is a run of lines
// with the same entry text.
class TIIFJournalText {
public:
    TIIFJournalText(const QString& aDateFormat, const TTransactionRefs& transactions)
        : FWriter(aDateFormat), FTransactions(transactions)
    {
    }

    // Adds lines to `out` (a TIIFLineList or a TIIFText) until `full`
    // answers true or the journal is complete; false once it is complete.
    template <class TOut, class TFull>
    bool Next(TOut& out, const TFull& full)
    {
        if (!FHeaderDone) {
            out.AddHeader();
            FHeaderDone = true;
        }
        const std::size_t n = FTransactions.size();
        while (FPos < n && !full()) {
            PrefetchJournalLines(FTransactions, FPos);
            const TParsedTransaction* T = FTransactions[FPos++];
            if (!T) continue;
            const bool first = !FPrevEntry || T->Entry() != *FPrevEntry;
            if (first && FPrevEntry) out.AddEndTrns();
            out.AddLine(FWriter, *T, first);
            FPrevEntry = &T->Entry();
        }
        if (FPos < n) return true;
        if (FPrevEntry) out.AddEndTrns();
        FPrevEntry = nullptr;
        return false;
    }

private:
    TIIFLineWriter FWriter;
    const TTransactionRefs& FTransactions;
    std::size_t FPos = 0;
    bool FHeaderDone = false;
    const QString* FPrevEntry = nullptr;
};

// Characters of IIF text handed to the file writer at a time: a long
// journal is never held whole.
constexpr std::size_t kBlockChars = std::size_t(1) << 20;

// Writes the IIF journal of `transactions` to one file.
bool WriteIIFFile(const QString& filename, uint8_t encoding, const QString& aDateFormat,
                  const TTransactionRefs& transactions, QString& message)
{
    TIIFJournalText journal(aDateFormat, transactions);
    return TFileHelper::WriteTextToFile(
        filename,
        [&](std::u16string& text) {
            TIIFText out(text);
            return journal.Next(out, [&] { return text.size() >= kBlockChars; });
        },
        encoding, message);
}

}  // namespace

QString RemoveTabs(const QString& s)
{
    if (!s.contains(u'\t')) return s;
    QString r = s;
    r.remove(u'\t');
    return r;
}

void AddIIFLine(const QStringList& fields, QStringList& lines, int index)
{
    std::u16string line;
    for (qsizetype i = 0; i < fields.size(); ++i) AppendIIFField(line, fields[i], i > 0);
    if (index >= 0)
        lines.insert(std::min<qsizetype>(index, lines.size()), ToQString(line));
    else
        lines << ToQString(line);
}

QString CleanIIFText(const QString& s, int limit)
{
    // One look at the text first: most texts need no change at all.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    bool brackets = false;
    bool quotes = false;
    bool colons = false;
    qsizetype longest = 0;  // longest level
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        switch (p[i]) {
        case u'[':
        case u']': brackets = true; break;
        case u'"': quotes = true; break;
        case u':':
            colons = true;
            longest = std::max(longest, run);
            run = -1;
            break;
        default: break;
        }
        ++run;
    }
    longest = std::max(longest, run);
    const bool fits = longest <= limit && (n == 0 || p[0] != u':');
    if (!brackets && !quotes && (limit <= 0 || fits)) return s;

    QString t = s;
    if (brackets) {
        const qsizetype open = t.indexOf(u'[');
        if (open >= 0 && t.indexOf(u']', open + 1) >= 0) {
            t.remove(u'[');
            t.remove(u']');
        }
        t.replace(u'[', u'-');
        t.replace(u']', u'-');
    }
    if (quotes) t.replace(u'"', u' ');
    if (limit <= 0) return t;
    if (!colons) return t.size() > limit ? t.left(limit) : t;

    const QStringList levels = t.split(u':');
    QString r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString& level = levels[i];
        if (i == 0 && level.isEmpty()) continue;  // a leading ":" is dropped
        if (i > 0 && !(i == 1 && levels[0].isEmpty())) r += u':';
        r += QStringView(level).left(std::min<qsizetype>(level.size(), limit));
    }
    return r;
}

QStringView IIFFieldText(TIIFField field, const QString& text, QString& store)
{
    const TIIFCut& cut = kIIFCuts[std::size_t(field)];
    if (!cut.Clean) return QStringView(text).left(cut.Limit);
    if (IsPlainField(text, cut.Limit)) return text;
    store = CleanIIFText(text, cut.Limit);
    return store;
}

void TIIFParser::QBJTransactionsHeader(QStringList& lines)
{
    AddIIFLine(TrnsHeader(), lines);
    AddIIFLine(SplHeader(), lines);
    AddIIFLine({QStringLiteral("!ENDTRNS")}, lines);
}

void TIIFParser::QBJAddTransaction(QStringList& lines, const QString& aDateFormat,
                                   const TParsedTransaction& T, bool first)
{
    TIIFLineWriter(aDateFormat).Add(lines, T, first);
}

bool TIIFParser::CreateQBJIIF(QStringList& lines, const QString& aDateFormat,
                              const TTransactionRefs& transactions)
{
    lines.reserve(lines.size() + qsizetype(transactions.size()) * 3 / 2 + 4);
    TIIFLineList out(lines);
    TIIFJournalText(aDateFormat, transactions).Next(out, [] { return false; });
    return true;
}

bool TIIFParser::CreateQBJIIFFile(const QString& filename, uint8_t encoding,
                                  const QString& aDateFormat, const TTransactionRefs& transactions,
                                  bool ParsedMultipleFilesSeparately, const QStringList& ParsedFiles,
                                  QString& ErrorMessage)
{
    auto write = [&](const QString& name, const TTransactionRefs& group, QString& message) {
        return WriteIIFFile(name, encoding, aDateFormat, group, message);
    };
    if (ParsedMultipleFilesSeparately)
        return WriteJournalFilesPerSource(transactions, ParsedFiles, QStringLiteral(".IIF"), write,
                                          ErrorMessage);
    return write(filename, transactions, ErrorMessage);
}
