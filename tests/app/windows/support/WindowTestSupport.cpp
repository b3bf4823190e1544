/*
 * Shared scaffolding for the window tests: one process-wide QApplication, waits that pump the
 * event loop, screenshot and file helpers, and the WindowTest fixture. SetUp points HOME and
 * XDG_CONFIG_HOME at a per-test temporary folder before InitializeProgram runs. TearDown frees the
 * same state and puts both variables back. MakeWindow builds a TfmMain whose notice, about and
 * install-report hooks only count calls. RunDeferredStart then pumps events until the window's
 * timers reach their post-start state.
 */
#include "app/windows/support/WindowTestSupport.h"

#include "app/app.h"
#include "app/settings_helper.h"
#include "app/windows/talvo_fm_form_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

QApplication& TestApp()
{
    static int argc = 1;
    static char arg0[] = "window_test";
    static char* argv[] = {arg0, nullptr};
    // Kept until the process ends: Qt's own caches then stay reachable.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Asks once more after the deadline, so a condition met during the last batch of events
        // still counts.
        if (t.elapsed() > ms)
            return done();
        // Each round handles events for at most 20 ms, so the deadline can be passed by about that
        // much.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString SaveScreenshot(QWidget* w, const QString& name)
{
    // The folder sits one level above the test binary's folder.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    const QString path = QDir(dir).absoluteFilePath(name + QStringLiteral(".png"));
    // grab() renders the widget into a pixmap. A failed save answers an empty path.
    return w->grab().save(path) ? path : QString();
}

void OnModalWindow(std::function<void(QWidget*)> inspect)
{
    auto* timer = new QTimer(&TestApp());
    // Polls every 5 ms. The timer stops and is scheduled for deletion before inspect runs, so it
    // hands a widget over only once, even if inspect processes events. Its parent is the
    // application, so a timer that never finds a modal window lives until the process ends.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, inspect] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        inspect(w);
    });
    timer->start(5);
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    // A missing file reads as <missing>, so it never compares equal to an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray LongJournal(int entries)
{
    // For entries = 2 the text is the header and four lines: entries 0 and 1, each a 10.00 credit
    // to Checking and a 10.00 debit to Sales.
    QByteArray csv = "Entry,Date,Account,Debit,Credit,Memo\n";
    for (int i = 0; i < entries; ++i) {
        csv += QByteArray::number(i) + ",01/15/2024,Checking,,10.00,m\n";
        csv += QByteArray::number(i) + ",01/15/2024,Sales,10.00,,m\n";
    }
    return csv;
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are made first. A failed open fails the calling test and skips the
    // write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QString WindowData(const QString& name)
{
    return QStringLiteral(TALVO_TEST_DATA "/app/windows/") + name;
}

QString AppData(const QString& name)
{
    return QStringLiteral(TALVO_TEST_DATA "/app/") + name;
}

void WindowTest::SetUp()
{
    TestApp();
    ASSERT_TRUE(home.isValid());
    oldHome = qgetenv("HOME");
    oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Both variables change before InitializeProgram runs, so what it reads from them lies inside
    // the temporary folder, under config/ as SettingsFile expects.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QDir().mkpath(Downloads());
    // State is freed before initialising as well as in TearDown, so each test starts the same way.
    FreeStorages();
    FreeMyApp();
    ResetVersionCache();
    InitializeProgram(QCoreApplication::applicationFilePath());
    MyApp().SetAppPath(home.path() + QStringLiteral("/resources/"));
    ui = std::make_unique<TFakeUIServicesScope>();
}

void WindowTest::TearDown()
{
    ui.reset();
    FreeStorages();
    FreeMyApp();
    ResetVersionCache();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

void WindowTest::WriteSettings(const QStringList& lines)
{
    // For example, {"a=1","b=2"} writes [main]\na=1\nb=2\n as UTF-8.
    WriteFileBytes(SettingsFile(), (QStringLiteral("[main]\n") + lines.join(u'\n') + u'\n').toUtf8());
}

std::unique_ptr<TfmMain> WindowTest::MakeWindow(const QStringList& args)
{
    auto w = std::make_unique<TfmMain>(args);
    // The notice hook answers noticeAnswer as read at call time, so a test may change it after
    // MakeWindow.
    w->ShowFirstNoticeForm = [this] {
        ++notices;
        return noticeAnswer;
    };
    w->ShowAboutForm = [this] { ++abouts; };
    w->SendInstallReport = [this] { ++installReports; };
    // Files named on the command line load at the first idle moment; the
    // tests start with them loaded (the deferred start itself runs later).
    w->LoadCommandLineFiles();
    return w;
}

void WindowTest::RunDeferredStart(TfmMain& w)
{
    // Waits up to 3 s for Timer2 to stop while Timer1 runs. A timeout is not reported here.
    WaitFor([&] { return !w.Timer2->isActive() && w.Timer1->isActive(); }, 3000);
}

// The font library keeps a small cache that it never frees; it is not
// ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    // One suppression rule per line, in LeakSanitizer's format.
    return "leak:libfontconfig.so\n";
}
