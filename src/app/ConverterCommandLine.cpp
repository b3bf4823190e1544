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
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

void TConverter::ReportJournalIssues(const TTransactionRefs& list, TConvertToContext context)
{
    // A journal that lacks something on every line would repeat an issue
    // once per line: the issues of each check are printed for their first
    // lines only, then counted in one line, whatever values their texts
    // hold. A value is cut to a length a terminal shows.
    constexpr qsizetype kValueChars = 100;
    const QString warning = QStringLiteral("warning: ");
    const QStringList lines = IssueListLines(
        list, context, CommandLineLinesPerCheck, [&](const TIssue& issue) { return WarningLine(issue, kValueChars); },
        warning, IssueCount);
    for (const QString& line : lines)
        Report(line);
    TIssue unfilled;
    if (UnfilledLines(list, unfilled))
        Report(warning + IssueText(unfilled));
}

QString TConverter::WarningLine(const TIssue& issue, qsizetype MaxValue) const
{
    // A row's warning says where its record begins in the source: the row
    // counts journal lines, not the lines of the file.
    int file = -1;
    qsizetype line = 0;
    const bool located = issue.Row > 0 && RowLines.Find(issue.Row, file, line);
    const QString fileName = located && LoadLabels.size() > 1 ? LoadLabels.value(file) : QString();
    auto make = [&](qsizetype most) {
        QString text = IssueLine(0, IssueCheckLevel(issue.Check), IssueText(issue, most));
        if (issue.Row > 0) {
            QString where = QStringLiteral("Row ") + QString::number(issue.Row);
            if (located) {
                where += QStringLiteral(" (");
                if (!fileName.isEmpty())
                    where += CutIssueValue(fileName, most) + QStringLiteral(", ");
                where += QStringLiteral("line ") + QString::number(line) + u')';
            }
            text = where + QStringLiteral(": ") + text;
        }
        return QStringLiteral("warning: ") + text;
    };
    // The whole line, as printed after the program's name, stays within
    // kWarningChars: the values are cut shorter until it does.
    constexpr qsizetype kWarningChars = 300;
    const qsizetype room = kWarningChars - qsizetype(std::strlen("talvo: "));
    QString out = make(MaxValue);
    if (out.size() <= room || MaxValue <= 1)
        return out;
    qsizetype low = 1, high = MaxValue - 1;  // the longest cut that fits lies in [low, high]
    QString best = make(1);
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        QString tried = make(mid);
        if (tried.size() <= room) {
            best = std::move(tried);
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return best;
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
    LoadIssues.SetCap(LinesPerCheck());
    // A run that loads, writes and ends: its heap may grow in large pages.
    if (outputmode)
        rtl::UseLargeHeapSteps();
    QString outputName;
    if (cl.OutputMode && cl.Files.size() >= 2)
        outputName = cl.Files.takeLast();

    // Every file is known before the first is loaded: each is named so
    // that no two read alike.
    QStringList existing;
    for (const QString& f : cl.Files)
        existing.append(QFileInfo::exists(f) ? f : QString());
    const QStringList labels = SourceLabels(existing);
    int read = 0;
    for (qsizetype i = 0; i < cl.Files.size(); ++i) {
        const QString& f = cl.Files[i];
        if (existing[i].isEmpty()) {
            Report(SFileDoesNotExist + QStringLiteral(": ") + f);
            continue;
        }
        const TLoadResult r = LoadSelectedFile(f, labels[i]);
        // The source lines are only kept for a re-parse in the window.
        if (cl.OutputMode)
            lines.clear();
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
    try {
        if (c->LoadFromCommandLine(args))
            code = c->ExitCode;
        else
            std::fprintf(stderr, "talvo: the window is not available in this build; "
                                 "use /OUTPUT input-file... output.iif|output.qbj\n");
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "talvo: There is not enough memory to load the files. Nothing was written.\n");
        code = 1;
    } catch (const std::exception& e) {
        // A load that cannot be held stops with its reason; the output is
        // written only after every file is loaded.
        std::fprintf(stderr, "talvo: %s Nothing was written.\n", e.what());
        code = 1;
    }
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
