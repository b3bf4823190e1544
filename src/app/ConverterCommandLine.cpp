// The command line: its switches and files, the journal check printed as
// warnings, and the program run without a window.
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
#include "model/rtl.h"
#include "model/rtl_memory.h"
#include "model/utils_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <unordered_map>

void TConverter::ReportJournalIssues(const TTransactionRefs& list, TConvertToContext context)
{
    // A journal that lacks something on every line would repeat the same
    // issue once per line: each issue text (what follows the row number)
    // is printed for its first lines only, then counted in one line. Only
    // the lines to print are kept.
    // The issue text after the row number is the level word and the text:
    // an issue kind is a text with a level.
    constexpr int kShownPerIssue = 20;
    struct TKind {
        uint8_t Level;
        int Seen;
        int Printed;
    };
    std::unordered_map<QString, std::vector<TKind>, TTextViewHash, TTextViewEqual> kinds;
    // The kinds met last, looked at before the table: a journal that lacks
    // something on every line names the same few issues over and over.
    struct TRecent {
        QString Text;
        uint8_t Level = 0;
        std::vector<TKind>* Kinds = nullptr;  // the table's nodes stay put
        std::size_t Index = 0;
    };
    std::array<TRecent, 4> recent;
    std::size_t nextRecent = 0;
    auto kindOf = [&](uint8_t level, const QString& text) -> TKind& {
        for (const TRecent& r : recent)
            if (r.Kinds && r.Level == level && r.Text.size() == text.size() &&
                (r.Text.constData() == text.constData() || r.Text == text))
                return (*r.Kinds)[r.Index];
        auto it = kinds.find(QStringView(text));
        if (it == kinds.end())
            it = kinds.emplace(text, std::vector<TKind>()).first;
        std::vector<TKind>& list = it->second;
        std::size_t i = 0;
        while (i < list.size() && list[i].Level != level)
            ++i;
        if (i == list.size())
            list.push_back(TKind{level, 0, 0});
        recent[nextRecent] = TRecent{it->first, level, &list, i};
        nextRecent = (nextRecent + 1) % recent.size();
        return list[i];
    };
    struct TShown {
        int Row;
        uint8_t Level;
        QString Text;
    };
    std::vector<TShown> shown;
    IssueCount = ValidateJournal(
        context, list,
        TIssueSink(
            [&](int row, uint8_t level, const QString& text) {
                if (++kindOf(level, text).Seen <= kShownPerIssue)
                    shown.push_back({row, level, text});
            },
            IssueLevel::Every));
    for (const TShown& s : shown) {
        TKind& k = kindOf(s.Level, s.Text);
        Report(QStringLiteral("warning: ") + IssueLine(s.Row, s.Level, s.Text));
        if (++k.Printed == kShownPerIssue && k.Seen > kShownPerIssue)
            Report(QStringLiteral("warning: ... and %1 more lines with the same issue")
                       .arg(k.Seen - kShownPerIssue));
    }
    qsizetype unfilled = 0;
    for (const TParsedTransaction* T : list)
        if (T->RawDate().isEmpty() && T->AccountName().isEmpty() && T->AmountIn() == 0 &&
            T->AmountOut() == 0)
            ++unfilled;
    if (unfilled > 0)
        Report(QStringLiteral("warning: %1 of %2 lines have no date, no account and no amount: "
                              "no mapped column filled them. Check the column mapping.")
                   .arg(unfilled)
                   .arg(list.size()));
}

bool TConverter::IsSwitch(const QString& arg)
{
    return arg.startsWith(u'/') && arg.indexOf(u'/', 1) < 0 && !QFileInfo::exists(arg);
}

TCommandLine TConverter::SplitCommandLine(const QStringList& args)
{
    TCommandLine cl;
    for (const QString& a : args) {
        if (IsSwitch(a)) {
            const QString sw = a.mid(1);
            cl.Switches.append(sw);
            const qsizetype eq = sw.indexOf(u'=');
            const QString name = rtl::UpperCase(eq >= 0 ? sw.left(eq) : sw);
            if (name == QStringLiteral("OUTPUT"))
                cl.OutputMode = true;
        } else {
            cl.Files.append(a);
        }
    }
    return cl;
}

bool TConverter::isCommandLineQuiet(const QStringList& args)
{
    return args.size() > 2 && args[args.size() - 2].toLower() == QStringLiteral("-o");
}

bool TConverter::LoadFromCommandLine(const QStringList& args)
{
    ExitCode = 0;
    if (args.isEmpty())
        return false;
    commandlineactive = true;
    TCommandLine cl = SplitCommandLine(args);
    if (cl.Files.isEmpty())
        return false;
    outputmode = cl.OutputMode;
    // A run that loads, writes and ends: its heap may grow in large pages.
    if (outputmode)
        rtl::UseLargeHeapSteps();
    QString outputName;
    if (cl.OutputMode && cl.Files.size() >= 2)
        outputName = cl.Files.takeLast();

    int read = 0;
    for (const QString& f : cl.Files) {
        if (!QFileInfo::exists(f)) {
            Report(SFileDoesNotExist + QStringLiteral(": ") + f);
            continue;
        }
        const TLoadResult r = LoadSelectedFile(f);
        // The source lines are only kept for a re-parse in the window.
        if (cl.OutputMode)
            lines = QStringList();
        if (r == TLoadResult::Read)
            ++read;
        else if (r == TLoadResult::NotRead && cl.OutputMode)
            Report(QStringLiteral("This kind of file is not read: ") + f);
    }
    if (!cl.OutputMode)
        return false;

    ExitCode = 1;
    const QString ext = rtl::UpperCase(rtl::ExtractFileExt(outputName));
    if (outputName.isEmpty()) {
        Report(QStringLiteral("No output file is named: the last file argument names the .IIF or "
                              ".QBJ file to write."));
    } else if (ext != QStringLiteral(".IIF") && ext != QStringLiteral(".QBJ")) {
        Report(QStringLiteral("The output file name must end in .IIF or .QBJ: ") + outputName);
    } else if (read == 0) {
        Report(QStringLiteral("No input file could be read; nothing was written."));
    } else {
        // The source lines are gone: their pages go back before the
        // writing step, where a large load has its peak.
        rtl::ReleaseFreeHeap();
        const TTransactionRefs list = PrepareTransactionList();
        ReportJournalIssues(list, ext == QStringLiteral(".QBJ") ? toQBJ : toQBJIIF);
        QString message;
        bool ok = false;
        CurrentConvertToContext = toQBJIIF;
        const uint8_t enc = uint8_t(OutputEncodingIndex);
        if (ext == QStringLiteral(".IIF"))
            ok = TIIFParser::CreateQBJIIFFile(outputName, enc, IIFDateFormat, list, false, QStringList(),
                                              message);
        else
            ok = CreateQBJFile(outputName, list, QBJCompanyName, QBJCompanyID, enc, false, QStringList(),
                               message);
        if (!message.isEmpty())
            Report(message);
        if (ok && list.empty())
            Report(QStringLiteral("No journal lines were read: ") + outputName +
                   QStringLiteral(" holds no entries."));
        if (ok)
            ExitCode = 0;
        else if (message.isEmpty())
            Report(QStringLiteral("Could not write ") + outputName);
    }
    return true;
}

// ------------------------------------------------------------------ program

int RunCommandLine(const QStringList& args, bool exitWhenDone)
{
    TDateHelper::SetCurrentYear(rtl::CurrentYear());
    QString storageError;
    if (!InitStorageFiles(MyApp().InternalName(), storageError))
        for (const QString& line : storageError.split(u'\n'))
            std::fprintf(stderr, "talvo: %s\n", line.toUtf8().constData());
    MyApp().InitStorage(&AppStorage(), &CompanyStorage());
    MyApp().SetVersion(GetVersion());
    MyApp().SetLanguage(SystemLanguage());
    MyApp().LoadFromStorage();

    int code = 2;
    auto c = std::make_unique<TConverter>();
    c->OnMessage = [](const QString& text, const QString& detail) {
        QString line = QStringLiteral("talvo: ") + text;
        if (!detail.isEmpty())
            line += QStringLiteral(" (") + detail + u')';
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    };
    c->ReadSettings(AppStorage());
    c->ClearListView();
    if (c->LoadFromCommandLine(args))
        code = c->ExitCode;
    else
        std::fprintf(stderr, "talvo: the window is not available in this build; "
                             "use /OUTPUT input-file... output.iif|output.qbj\n");
    if (exitWhenDone) {
        // The settings files are written; the loaded journal needs no
        // freeing one by one when the process ends right here.
        FreeStorages();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    c.reset();
    FreeStorages();
    return code;
}
