// The converter after a load: the post-parse pass that fills defaults,
// the journal check, the loading progress and the grid-side commands
// (year, sign, clearing).
#include "app/Converter.h"

#include "app/ParsedTransactionView.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "formats/CSVRowReader.h"
#include "formats/FileExtensions.h"
#include "formats/IIFParser.h"
#include "formats/ParserHelper.h"
#include "formats/QBJParser.h"
#include "formats/workbook/Workbook.h"
#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/TextHelper.h"
#include "model/TimingTrace.h"
#include "model/WorkSteps.h"
#include "model/rtl.h"
#include "model/rtl_memory.h"
#include "model/utils_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

bool TConverter::NameSplitForFile(int fileIndex) const
{
    return fileIndex >= 0 && size_t(fileIndex) < FNameSplit.size() && FNameSplit[size_t(fileIndex)];
}

void TConverter::ResetParsedValues(TParsedTransaction& T)
{
    // A write that would store what is already there (and whose side
    // effects have already happened) is left out: this runs several times
    // for every transaction of a load.
    const bool touched = T.isTouched();
    if (!(touched && T.Date() == T.TransDate() && T.InitiatedDate() != 0))
        T.SetDate(T.TransDate());
    if (!(touched && T.HasMemo() && T.Memo() == T.RawMemo()))
        T.SetMemo(T.RawMemo());
    // The payee is the raw name, except where the row mapping split a
    // name such as VENDOR/Acme Ltd into its name type and the name: then
    // it stays the part after the "/".
    const QString& raw = T.RawName();
    QStringView payee(raw);
    if (NameSplitForFile(T.ParsedFileIndex())) {
        const qsizetype slash = raw.indexOf(u'/');
        if (slash >= 0 && TrimmedView(payee.left(slash)) == T.NameType())
            payee = TrimmedView(payee.mid(slash + 1));
    }
    if (!(touched && T.Payee() == payee && T.MappedPayee() == payee))
        T.SetPayee(payee.size() == raw.size() ? raw : payee.toString());
}

void TConverter::PostParse()
{
    static const QChar dot(0x00B7);
    // Lines of one date share the text of their default entry number.
    QHash<TDate, QString> entryOfDate;
    for (TParsedTransaction* T : transactions) {
        // The working values first, so that a default entry number is made
        // from the date as finally read (after the row reader's rescan).
        ResetParsedValues(*T);
        if (T->Entry().isEmpty()) {
            auto it = entryOfDate.find(T->Date());
            if (it == entryOfDate.end())
                it = entryOfDate.insert(T->Date(),
                                        rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), T->Date()));
            T->SetEntry(*it);
        }
        if (!T->CheckNum().isEmpty()) {
            const QString clean = CleanCheckNumber(T->CheckNum());
            if (clean != T->CheckNum())
                T->SetCheckNum(clean);
        }
        TParsedAccount* A = T->Account();
        if (A && A->AccountID().isEmpty() && A->AccountName().contains(dot)) {
            const QStringList levels = A->AccountName().split(u':');
            QStringList names, numbers;
            for (const QString& level : levels) {
                const qsizetype p = level.indexOf(dot);
                if (p >= 0) {
                    numbers.append(level.left(p));
                    names.append(level.mid(p + 1));
                } else {
                    numbers.append(QString());
                    names.append(level);
                }
            }
            A->SetAccountName(names.join(u':'));
            A->SetAccountID(numbers.join(u':'));
        }
        WorkDone(kWorkPerLine);
    }
}

int TConverter::CheckForIssues()
{
    if (Busy())
        return -1;
    TBusyScope busy(*this, TBusyWork::Check);
    return DoCheckForIssues();
}

int TConverter::DoCheckForIssues()
{
    const TTransactionRefs list = PrepareTransactionList();
    // A mapping that filled nothing is said first: it is why every line
    // below lacks its account. It sums up those lines' issues and is not
    // counted again.
    QStringList lines;
    TIssue unfilled;
    if (UnfilledLines(list, unfilled))
        lines.append(IssueLine(unfilled));
    // A journal that lacks something on every line would list it once per
    // line: the tab shows the first lines of each check, as it shows a
    // load's notes, and counts the rest without making their lines.
    lines += IssueListLines(
        list, CurrentConvertToContext, LinesPerCheck(), [](const TIssue& issue) { return IssueLine(issue); },
        QString(), IssueCount);
    IssueLines = std::move(lines);
    if (OnIssuesChecked)
        OnIssuesChecked(IssueCount);
    return IssueCount;
}

bool TConverter::UnfilledLines(const TTransactionRefs& list, TIssue& issue)
{
    qsizetype unfilled = 0;
    for (const TParsedTransaction* T : list)
        if (T->RawDate().isEmpty() && T->AccountName().isEmpty() && T->AmountIn() == 0 && T->AmountOut() == 0)
            ++unfilled;
    if (unfilled == 0)
        return false;
    issue = TIssue{0, TIssueCheck::LinesNotFilled, {QString::number(unfilled), QString::number(list.size())}};
    return true;
}

bool TConverter::LoadingProgress(int mode, int progress, TParsedTransaction* T)
{
    const uint32_t now = rtl::GetTickCount();
    rtl::AdviseHeapGrowth();
    if (T) {
        ResetParsedValues(*T);
        if (OnTransactionLoaded)
            OnTransactionLoaded(T);
    }
    if (uint32_t(now - lasttick) > 100 || lasttick == 0) {
        if (T)
            StepNow();
        lasttick = now;
    }
    return true;
}

QStringList TConverter::IssueListLines(const TTransactionRefs& list, TConvertToContext context, qsizetype perCheck,
                                       const std::function<QString(const TIssue&)>& lineOf, const QString& prefix,
                                       int& count) const
{
    constexpr std::size_t kChecks = std::size_t(TIssueCheck::Count);
    // Of each check: the issues found (a load's counted ones too), those
    // shown and the place in `lines` after the last one shown.
    std::array<qsizetype, kChecks> found{}, shown{}, after{};
    QStringList lines;
    const TIssueSink sink(
        [&](const TIssue& issue) {
            const std::size_t check = std::size_t(issue.Check);
            ++found[check];
            if (perCheck >= 0 && shown[check] >= perCheck)
                return;
            ++shown[check];
            lines.append(lineOf(issue));
            after[check] = lines.size();
        },
        IssueLevel::Every);
    // What the loads could not take comes first, then the journal's issues,
    // with the texts that the output encoding chosen cannot write.
    for (const TIssue& issue : LoadIssues)
        sink.AddIssue(issue);
    for (std::size_t c = 0; c < kChecks; ++c)
        found[c] += LoadIssues.NotKept(TIssueCheck(c));
    ValidateJournal(context, list, sink, int(uint8_t(OutputEncodingIndex)));  // as the writers take it

    // Each check's count line goes after its last line shown (after the
    // lines, for a check none of whose lines is shown).
    qsizetype total = 0;
    std::vector<std::pair<qsizetype, QString>> more;  // each count line after its place in `lines`
    for (std::size_t c = 0; c < kChecks; ++c) {
        total += found[c];
        if (found[c] > shown[c])
            more.emplace_back(shown[c] > 0 ? after[c] : lines.size(),
                              prefix + QStringLiteral("... and %1 more lines with the same issue")
                                           .arg(found[c] - shown[c]));
    }
    count = int(std::min<qsizetype>(total, std::numeric_limits<int>::max()));
    if (more.empty())
        return lines;
    std::stable_sort(more.begin(), more.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    out.reserve(lines.size() + qsizetype(more.size()));
    auto next = more.begin();
    for (qsizetype i = 0; i <= lines.size(); ++i) {
        for (; next != more.end() && next->first == i; ++next)
            out.append(std::move(next->second));
        if (i < lines.size())
            out.append(std::move(lines[i]));
    }
    return out;
}

void TConverter::LoadStep()
{
    if (OnProgress)
        OnProgress(transactions.Count());
}

void TConverter::DoClearListView()
{
    lasttick = 0;
    transactions.Clear();
    RowLines.Clear();
    LoadLabels.clear();
    TParsedAccount::FreeAllAccounts();
    IssueLines.clear();
    LoadIssues.clear();
    LoadedFileTypes = 0;
    ClearCSVConfig(conf);
    if (OnCleared)
        OnCleared();
    if (OnViewUpdate)
        OnViewUpdate();
}

void TConverter::PostParseViewUpdate()
{
    // A command line that writes a file reads only tables, whose parse
    // has run PostParse on every line already; a second pass over a long
    // journal would change nothing.
    if (!outputmode)
        PostParse();
    if (OnViewUpdate)
        OnViewUpdate();
}

bool TConverter::AdjustYear(int newyear)
{
    if (Busy())
        return false;
    if (transactions.IsEmpty())
        return true;
    TBusyScope busy(*this);
    for (TParsedTransaction* T : transactions) {
        int y = 0, m = 0, d = 0;
        rtl::DecodeDate(T->Date(), y, m, d);
        TDate nd = 0;
        if (!rtl::TryEncodeDate(newyear, m, d, nd)) {
            Report(QStringLiteral("Invalid date: %1-%2-%3").arg(newyear).arg(m).arg(d));
            break;
        }
        nd += T->Date() - rtl::DateOf(T->Date());
        T->SetDate(nd);
        T->SetTransDate(nd);
    }
    TDateHelper::SetCurrentYear(newyear);
    if (OnViewUpdate)
        OnViewUpdate();
    return true;
}

void TConverter::DoReverseAmountSign()
{
    TParsedTransactionHelper::ReverseAmountSign(transactions.Refs());
    if (OnViewUpdate)
        OnViewUpdate();
}

void TConverter::CheckCreditCardReverse()
{
    if (CSVChangeAmountSign) {
        ReverseAmountSign();
        return;
    }
    for (TParsedTransaction* T : transactions) {
        if (T->Amount() >= 0)
            continue;
        const QString text = T->Memo() + T->Payee();
        if (TMatchHelper::Match(text, QStringLiteral("\"PAYMENT\""), false, false) &&
            TMatchHelper::Match(text, QStringLiteral("\"THANKYOU\""), false, false)) {
            CSVChangeAmountSign = true;
            ReverseAmountSign();
            return;
        }
    }
}

void TConverter::PopulateMoreTransactionDetails()
{
    for (TParsedTransaction* T : transactions)
        if ((!T->SecurityName().isEmpty() || !T->SecurityID().isEmpty()) && T->Ticker().isEmpty())
            T->PopulateSecurityByName();
}
