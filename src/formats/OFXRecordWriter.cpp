// The OFX writer's transaction records: one STMTTRN per bank or
// credit-card transaction (or per split), with its texts cleaned and cut
// for the target program, its check number and its FITID.
#include "formats/OFXParser.h"
#include "formats/OFXWriterInternal.h"

#include "model/TextHelper.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <atomic>

using namespace ofxwriter;

namespace {

// Process-wide counter behind NextReferenceNumber; the atomic pre-increment means the first number
// handed out is 1 and no two calls get the same number, even from different threads.
std::atomic<int> GReferenceCounter{0};

// What one record writes; split records take some fields from their parent.
struct TOFXRecord {
    double Amount = 0;
    TDate Date = 0;
    QString CheckNum;
    QString Reference;
    QString Reference2;
    QString Name;
    QString Memo;
    // Source row number; only the Contabil CHECKNUM reads it.
    int Row = 0;
};

// Copies the fields WriteRecord reads; the name comes from the mapped payee. AddTransaction later
// overwrites Date, Name and Memo for split records.
TOFXRecord RecordOf(const TParsedTransaction* T)
{
    TOFXRecord r;
    r.Amount = T->Amount();
    r.Date = T->Date();
    r.CheckNum = T->CheckNum();
    r.Reference = T->Reference();
    r.Reference2 = T->Reference2();
    r.Name = T->MappedPayee();
    r.Memo = T->Memo();
    r.Row = T->Row();
    return r;
}

// A text for a record: markup and line breaks out, "<br>" dropped.
QString RecordText(const QString& s)
{
    // "<br>" goes first, case-insensitively, so that stripping the brackets cannot leave "br"
    // behind: "A<BR>B" becomes "AB", not "AbrB".
    QString t = rtl::StringReplace(s, QStringLiteral("<br>"), QString(), rtl::rfReplaceAll | rtl::rfIgnoreCase);
    t.remove(u'>');
    t.remove(u'<');
    return ControlCharsToSpaces(t);
}

// typeCode is the account's OFX type code, where 2 means credit card. FITIDs are made unique
// against context.FITIDs, so records written earlier in the same document affect this one's id.
void WriteRecord(QStringList& lines, const TOFXRecord& r, uint8_t typeCode, TOFXWriteContext& context)
{
    const TSettings& cfg = Settings();
    const TOFXApp app = context.App;
    lines << QStringLiteral("<STMTTRN>");

    QString cn = r.CheckNum;
    // NetSuite takes Reference2 as the check number when there is none. In QBO any non-empty
    // number counts as a check; elsewhere credit-card records never do.
    if (app == oaNetSuite && cn.isEmpty()) cn = r.Reference2;
    bool isCheck = !cn.isEmpty() && (context.Kind == TOFXKind::QBO || typeCode != 2);
    if (isCheck && !cfg.NonNumericChecks) {
        qint64 n = 0;
        // Unless non-numeric checks are allowed, only a nonzero integer counts: " 0012" is a
        // check, while "A12" and "0" are not.
        isCheck = rtl::TryStrToInt64(rtl::Trim(cn), n) && n != 0;
    }
    // A positive amount is always CREDIT, even with a check number. Xero never gets CHECK, but its
    // CHECKNUM is still written when isCheck holds.
    const QString type = r.Amount > 0                     ? QStringLiteral("CREDIT")
                         : isCheck && app != oaXero ? QStringLiteral("CHECK")
                                                          : QStringLiteral("DEBIT");
    TOFXParser::AddOFXTag(lines, QStringLiteral("<TRNTYPE>"), type);
    TOFXParser::AddOFXTag(lines, QStringLiteral("<DTPOSTED>"), TOFXParser::OFXDateToStr(app, r.Date));
    // Formatted once, because the deterministic FITID below hashes this same text.
    const QString amount = FormatNumber(context.AmountFormat, r.Amount, context);
    TOFXParser::AddOFXTag(lines, QStringLiteral("<TRNAMT>"), amount);

    QString name = RecordText(r.Name);
    QString memo = RecordText(r.Memo);
    cn = RecordText(cn);
    if (context.Encoding == TFileHelper::ASCIIIndex) {
        // For ASCII output the texts are trimmed and cut to 255 and 1000 characters before the
        // accents are mapped.
        name = TOFXParser::NormalizeASCII(rtl::Trim(name).left(255));
        memo = TOFXParser::NormalizeASCII(rtl::Trim(memo).left(1000));
    }
    name.replace(u'&', u' ');
    memo.replace(u'&', u' ');
    // The description is appended before the name is cut below, so the name limit may cut off part
    // of the appended memo.
    if (cfg.AddDescriptionToPayee) name = name + u' ' + memo;
    // An empty memo falls back to Reference2, but only when that differs from Reference, so the
    // FITID source is not repeated.
    if (memo.isEmpty() && !r.Reference2.isEmpty() && r.Reference2 != r.Reference)
        memo = QStringLiteral("Reference ") + r.Reference2;
    // Name limits: Quicken 60, YNAB 255, every other target 32 characters.
    name = name.left(app == oaQuicken ? 60 : app == oaYNAB ? 255 : 32);
    memo = memo.left(cfg.MemoLimit);
    if (app == oaSage) memo = memo.left(99);

    QString fitid;
    // The source reference is used unless regeneration is on. The deterministic id hashes the date
    // text, the amount text and the first 30 upper-cased name characters, so the same row gives
    // the same id on every run. Otherwise the id is a timestamp plus the counter.
    if (!r.Reference.isEmpty() && !cfg.GenerateUniqueReference)
        fitid = r.Reference;
    else if (cfg.DeterministicReference)
        fitid = QStringLiteral("R") +
                TextHash(TOFXParser::OFXDateToStr(app, r.Date) + amount + rtl::AnsiUpperCase(name.left(30)));
    else
        fitid = QStringLiteral("R") + rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), rtl::Now()) +
                QString::number(NextReferenceNumber());
    // Repeats within the document get a "-2", "-3" suffix here.
    TOFXParser::AddOFXTag(lines, QStringLiteral("<FITID>"), UniqueFITID(fitid, context));

    // Contabil always gets a CHECKNUM: the date as yyyymmdd followed by the row number, so row 7
    // yields the eight date digits and then "7".
    if (app == oaContabil)
        TOFXParser::AddOFXTag(lines, QStringLiteral("<CHECKNUM>"),
                              rtl::FormatDateTime(QStringLiteral("yyyymmdd"), r.Date) + QString::number(r.Row));
    else if (isCheck)
        TOFXParser::AddOFXTag(lines, QStringLiteral("<CHECKNUM>"), cn.left(app == oaNetSuite ? 40 : 12));
    // REFNUM is written only in plain OFX, at most 11 characters; AddOFXTag drops it when it is
    // empty.
    if (context.Kind == TOFXKind::OFX)
        TOFXParser::AddOFXTag(lines, QStringLiteral("<REFNUM>"), r.Reference2.left(11));
    // Contabil leaves out NAME when the memo already begins with it.
    if (!(app == oaContabil && memo.startsWith(name))) TOFXParser::AddOFXTag(lines, QStringLiteral("<NAME>"), name);
    // Quadra gets no MEMO at all.
    if (app != oaQuadra) TOFXParser::AddOFXTag(lines, QStringLiteral("<MEMO>"), memo);
    lines << QStringLiteral("</STMTTRN>");
}

}  // namespace

// Shared by every FITID built from the clock, so two records made in the same millisecond still
// differ.
int NextReferenceNumber()
{
    return ++GReferenceCounter;
}

void TOFXParser::AddTransaction(QStringList& OFXLines, const TParsedTransaction* T, TOFXWriteContext& context)
{
    const uint8_t typeCode = OFXTypeCode(T->Account());
    // Split-out records need all three: a split parent, the SeparateSplits setting, and at least
    // one split.
    if (T->SplitParent() && Settings().SeparateSplits && !T->Splits().IsEmpty()) {
        // One record per split with an amount, dated as its parent; the
        // splits themselves are left as they are.
        bool first = true;
        for (const TParsedTransaction* S : T->Splits()) {
            TOFXRecord r = RecordOf(S);
            r.Date = T->Date();
            const QString category = S->RawCategory();
            // Only the first split's name carries the parent memo. A zero-amount first split still
            // clears first, so in that case no written record carries it.
            r.Name = first ? category + QStringLiteral(" - ") + T->RawMemo() : category;
            if (S->RawMemo().isEmpty())
                r.Memo = category.isEmpty() ? T->RawMemo() : category + QStringLiteral(" - ") + T->RawMemo();
            else
                r.Memo = S->RawMemo();
            first = false;
            // Zero-amount splits write nothing.
            if (r.Amount != 0) WriteRecord(OFXLines, r, typeCode, context);
        }
        return;
    }
    WriteRecord(OFXLines, RecordOf(T), typeCode, context);
}

// Each character found in `from` is replaced by the character at the same index in `to`, so the
// two tables must stay the same length. The result is then encoded as ASCII.
QString TOFXParser::NormalizeASCII(const QString& s)
{
    static const QString from = QString::fromUtf8("ŠŽšžŸÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖÙÚÛÜÝàáâãäåçèéêñòóôõöùúûüýÿ¢€");
    static const QString to = QStringLiteral("SZszYAAAAAACEEEEIIIIDNOOOOOUUUUYaaaaaaceeenooooouuuuyycE");
    QString t = s;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const qsizetype at = from.indexOf(t[i]);
        if (at >= 0) t[i] = to[at];
    }
    t = QString::fromLatin1(rtl::EncodeText(t, rtl::CP_ASCII));
    return ControlCharsToSpaces(t);
}
