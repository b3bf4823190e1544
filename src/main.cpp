// Program entry: the command-line conversion, or the main window.
#include "app/Converter.h"
#include "app/UIServices.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "app/windows/QtUIServices.h"
#include "app/windows/talvo_fm_form_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <memory>

int main(int argc, char** argv)
{
    // argv[0] is skipped; the arguments are only split here to choose the mode.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const TCommandLine cl = TConverter::SplitCommandLine(args);
    // Output mode without any file falls through to the window.
    if (cl.OutputMode && !cl.Files.isEmpty()) {
        // Output mode runs without any display; the process ends when the
        // conversion is done.
        QCoreApplication app(argc, argv);
        InitializeProgram(QCoreApplication::applicationFilePath());
        // RunCommandLine receives Qt's own argument list, not `args`.
        return RunCommandLine(QCoreApplication::arguments().mid(1), true);
    }

    QApplication app(argc, argv);
    InitializeProgram(QCoreApplication::applicationFilePath());
    TQtUIServices services;
    SetUIServices(&services);
    int code = 0;
    {
        // The window lives in this block so that it is destroyed before the UI services are unset
        // and the storages are freed.
        auto window = std::make_unique<TfmMain>(QCoreApplication::arguments().mid(1));
        services.SetParent(window.get());
        window->show();
        code = app.exec();
        // The services drop their parent while the window still exists.
        services.SetParent(nullptr);
    }
    SetUIServices(nullptr);
    FreeStorages();
    FreeMyApp();
    return code;
}
