// The main window inside a benchmark process: the application, and a
// window shown on a file named on its command line until its load is over.
#pragma once

#include "app/app.h"
#include "app/windows/talvo_fm_form_main.h"

#include <QApplication>
#include <QElapsedTimer>

// The application (offscreen), made once with the program's set-up.
inline QApplication& BenchApp()
{
    static int argc = 1;
    static char arg0[] = "talvo_bench";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        InitializeProgram(QCoreApplication::applicationFilePath());
        return a;
    }();
    return *app;
}

// Shows `w`, made with `file` on its command line: the window loads it at
// its first idle moment, once it is on the screen (it may wait a little for
// that); returns when no work runs any more.
inline void ShowUntilLoaded(TfmMain& w, const QString& file)
{
    TConverter& c = w.Converter();
    w.resize(1000, 700);
    w.show();
    QElapsedTimer waited;
    waited.start();
    while (c.FileName != file && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    while (c.Busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
