// One command-line conversion at a time inside a benchmark process, each
// starting from the state a fresh process has.
#pragma once

#include "app/Converter.h"
#include "app/settings_helper.h"
#include "formats/CSVParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The benchmark's own folder, with a settings folder of its own inside.
inline QTemporaryDir& BenchFolder()
{
    static QTemporaryDir dir;
    static const bool init = [] {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        rtl::ResetSettingsForTests();
        QString refused;  // a bench or fuzz run works without a settings file too
        InitStorageFiles(QStringLiteral("talvo"), refused);
        return true;
    }();
    (void)init;
    return dir;
}

inline void WriteBenchFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// The settings and reader state of a fresh process, and no `out` yet.
inline void ResetForCommandLineRun(const QString& out)
{
    rtl::ResetSettingsForTests();
    ResetReaderStateForTests();
    ResetCSVParserStateForTests();
    TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    QFile::remove(out);
}

// "talvo /OUTPUT in out", with what the process would free at its end
// freed; the exit status.
inline int ConvertOnCommandLine(const QString& in, const QString& out)
{
    int exitCode = -1;
    {
        auto c = std::make_unique<TConverter>();
        c->OnMessage = [](const QString&, const QString&) {};
        c->LoadFromCommandLine({QStringLiteral("/OUTPUT"), in, out});
        exitCode = c->ExitCode;
    }
    TParsedAccount::FreeAllAccounts();
    FreeSecurities();
    return exitCode;
}
