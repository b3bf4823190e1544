// Program entry: the command-line conversion, or the main window.
#include "app/Converter.h"
#include "app/app.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const TCommandLine cl = TConverter::SplitCommandLine(args);
    if (cl.OutputMode && !cl.Files.isEmpty()) {
        // Output mode runs without any display; the process ends when the
        // conversion is done.
        QCoreApplication app(argc, argv);
        InitializeProgram(QCoreApplication::applicationFilePath());
        return RunCommandLine(QCoreApplication::arguments().mid(1), true);
    }
    std::fprintf(stderr, "talvo: the window is not available in this build; "
                         "use /OUTPUT input-file... output.iif|output.qbj\n");
    return 2;
}
