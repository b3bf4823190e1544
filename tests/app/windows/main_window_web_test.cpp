// Help > Check for updates and the install report of the main window,
// against a scripted server on 127.0.0.1, with the scripted UI services.
#include "app/windows/support/WindowTestSupport.h"

#include "app/LocalHttpServer.h"
#include "app/WebRequests.h"
#include "app/app.h"
#include "app/qt_print.h"
#include "app/settings_helper.h"
#include "app/windows/talvo_fm_form_main.h"
#include "model/rtl.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

// The time-out of a request to a server that never answers; requests that
// are answered get a long one, so that a slow machine never turns an
// answer into a time-out.
constexpr int kTestTimeoutMs = 300;
constexpr int kAnswerTimeoutMs = 10000;
// How long an awaited box may take at most (only a hang runs into it).
constexpr int kWaitMs = 20000;

class MainWindowWeb : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(server.Listening());
        oldTimeout = TWebClient::DefaultTimeoutMs;
        TWebClient::DefaultTimeoutMs = kAnswerTimeoutMs;
        // Loopback never goes through a proxy; anything else would land on
        // the guard, which must see nothing.
        oldProxy = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", guard.Port()));
    }
    void TearDown() override
    {
        QNetworkProxy::setApplicationProxy(oldProxy);
        TWebClient::DefaultTimeoutMs = oldTimeout;
        EXPECT_EQ(guard.Connections, 0);
        WindowTest::TearDown();
    }
    // Help > Check for updates with `address` as the update address; the
    // text of the box it ends in.
    QString CheckForUpdates(TfmMain& w, const QString& address)
    {
        AppStorage().WriteString(kUpdateInfoURLKey, address);
        const qsizetype before = Fake().Boxes.size();
        w.mnCheckForUpdates->trigger();
        EXPECT_TRUE(WaitFor([&] { return Fake().Boxes.size() > before; }, kWaitMs)) << address.toStdString();
        EXPECT_TRUE(WaitFor([&] { return w.mnCheckForUpdates->isEnabled(); }, kWaitMs));
        return Fake().Boxes.size() > before ? Fake().Boxes.last().Text : QString();
    }

    QApplication& app = TestApp();  // before the servers
    TLocalHttpServer server;
    TLocalHttpServer guard;
    QNetworkProxy oldProxy;
    int oldTimeout = 0;
};

TEST_F(MainWindowWeb, CheckForUpdatesTellsEachOutcome)
{
    const QString download = MyApp().DownloadWebURL();
    const QString address = server.Url("/talvo.inf");
    const QString longVersion = "123456789.123456789.123456789.123456789.1";
    // A reason that holds the server's redirect target is cut too.
    const QByteArray longTarget = "http://192.0.2.10/" + QByteArray(5000, 'a');
    const QString longReason =
        "redirected elsewhere: \"" + QString::fromLatin1(longTarget) + "\" is not an https:// address";
    struct Case {
        const char* name;
        QString address;
        QByteArray answer;
        int boxAnswer;
        QString box;
        bool confirmation;
        QStringList opened;
    };
    const Case cases[] = {
        {"no address", "", {}, mrOK, "No address for the update check is set (setting \"updateinfourl\").", false, {}},
        {"newer, yes", address, TLocalHttpServer::Http(200, "version=4.0.300\n"), mrYes,
         "New version 4.0.300 is available. Open the download page?", true, {download}},
        {"newer, no", address, TLocalHttpServer::Http(200, "version=4.0.300\n"), mrNo,
         "New version 4.0.300 is available. Open the download page?", true, {}},
        {"same", address, TLocalHttpServer::Http(200, "version=4.0.282\n"), mrOK, "You have the latest version.",
         false, {}},
        {"404 page", address, TLocalHttpServer::Http(404, "<html>Not found</html>\n"), mrOK,
         "Could not check for updates: the server answered with HTTP status 404.", false, {}},
        {"garbage", address, TLocalHttpServer::Http(200, "<b>version</b>=<i>5</i>\n"), mrOK,
         "Could not check for updates: the answer names no version number.", false, {}},
        {"not https", "http://updates.invalid/talvo.inf", {}, mrOK,
         "Could not check for updates: \"http://updates.invalid/talvo.inf\" is not an https:// address.",
         false, {}},
        {"long version", address, TLocalHttpServer::Http(200, "version=" + longVersion.toLatin1() + "\n"), mrNo,
         "New version " + longVersion.left(40) + "... is available. Open the download page?", true, {}},
        {"long redirect", address, TLocalHttpServer::Redirect(longTarget), mrOK,
         "Could not check for updates: " + longReason.left(200) + "....", false, {}},
    };
    auto w = MakeWindow();
    for (const Case& c : cases) {
        server.Answer = c.answer;
        Fake().BoxAnswers.clear();
        Fake().BoxAnswers.enqueue(c.boxAnswer);
        Fake().Opened.clear();
        EXPECT_EQ(CheckForUpdates(*w, c.address), c.box) << c.name;
        EXPECT_EQ(Fake().Boxes.last().Confirmation, c.confirmation) << c.name;
        QStringList opened;
        for (const auto& o : Fake().Opened) {
            EXPECT_TRUE(o.IsAddress);
            opened.append(o.Target);
        }
        EXPECT_EQ(opened, c.opened) << c.name;
    }
    EXPECT_EQ(Fake().Boxes.size(), std::size(cases));
}

TEST_F(MainWindowWeb, ACheckWithoutAnswerEndsInItsMessageAndRunsOnceAtATime)
{
    server.Silent = true;
    TWebClient::DefaultTimeoutMs = kTestTimeoutMs;
    auto w = MakeWindow();
    AppStorage().WriteString(kUpdateInfoURLKey, server.Url("/talvo.inf"));
    w->mnCheckForUpdates->trigger();
    // The window is not blocked, and a second click while the first check
    // runs asks nothing more.
    EXPECT_FALSE(w->mnCheckForUpdates->isEnabled());
    w->mnCheckForUpdatesClick();
    ASSERT_TRUE(WaitFor([&] { return !Fake().Boxes.isEmpty(); }, kWaitMs));
    EXPECT_EQ(Fake().BoxTexts(), QStringList{"Could not check for updates: no answer within 0.3 seconds."});
    EXPECT_EQ(server.Requests.size(), 1);
    EXPECT_TRUE(w->mnCheckForUpdates->isEnabled());

    // A port nobody listens on.
    server.Close();
    const QString text = CheckForUpdates(*w, server.Url("/talvo.inf"));
    EXPECT_TRUE(text.startsWith("Could not check for updates: ")) << text.toStdString();
    EXPECT_FALSE(text.contains("latest"));
}

TEST_F(MainWindowWeb, FirstStartPostsTheInstallReportOnceWithoutAMessage)
{
    server.Answer = TLocalHttpServer::Http(200, "ok");
    WriteSettings({QString(kInstallReportURLKey) + "=" + server.Url("/service/install")});
    for (int start = 1; start <= 2; ++start) {
        // The window's own report, not the test's counter.
        auto w = std::make_unique<TfmMain>(QStringList{});
        w->ShowFirstNoticeForm = [] { return false; };
        RunDeferredStart(*w);
        w->Timer1->start(10);  // the second of the deferred start, shortened
        if (start == 1) {
            ASSERT_TRUE(WaitFor([&] { return !server.Requests.isEmpty(); }, kWaitMs));
        } else {
            ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive(); }, kWaitMs));
            Pump(200);
        }
        w->close();
        w.reset();
        FreeStorages();
    }
    ASSERT_EQ(server.Requests.size(), 1);
    const QString day = QString::number(qint64(std::floor(rtl::Now())));
    EXPECT_TRUE(ReadFileBytes(SettingsFile()).contains(("installed=" + day).toLatin1()));
    const QString cin = MyApp().MachineID();
    EXPECT_EQ(cin.size(), 32);
    EXPECT_EQ(TLocalHttpServer::FormFields(server.Requests[0]),
              (QList<QPair<QString, QString>>{
                  {"app", "talvo"}, {"version", "4.0.282"}, {"cin", cin}, {"installed", "1"}, {"os", "mac"}}));
    EXPECT_TRUE(Fake().Boxes.isEmpty()) << Fake().BoxTexts().join(" | ").toStdString();
}

TEST_F(MainWindowWeb, WithoutAReportAddressTheFirstStartAsksNothingAndKeepsInstalled)
{
    // No "installreporturl" (the default), then one set to blanks.
    for (const QStringList& settings : {QStringList{}, QStringList{QString(kInstallReportURLKey) + "=   "}}) {
        FreeStorages();
        QFile::remove(SettingsFile());
        if (!settings.isEmpty())
            WriteSettings(settings);
        auto w = std::make_unique<TfmMain>(QStringList{});
        w->ShowFirstNoticeForm = [] { return false; };
        RunDeferredStart(*w);
        w->Timer1->start(10);
        ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive(); }, 3000));
        Pump(200);
        w->close();
        w.reset();
        FreeStorages();
        const QString day = QString::number(qint64(std::floor(rtl::Now())));
        EXPECT_TRUE(ReadFileBytes(SettingsFile()).contains(("installed=" + day).toLatin1()));
    }
    // Neither the local server nor the guard that stands for every other
    // host (a look-up or a connection) saw anything.
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_EQ(server.Connections, 0);
    EXPECT_TRUE(Fake().Boxes.isEmpty());
}

TEST_F(MainWindowWeb, AnAnswerArrivingDuringALoadWaitsForItsEnd)
{
    QByteArray csv = "Entry,Date,Account,Debit,Credit,Memo\n";
    for (int i = 0; i < 20; ++i) {
        csv += QByteArray::number(i) + ",01/15/2024,Checking,,10.00,m\n";
        csv += QByteArray::number(i) + ",01/15/2024,Sales,10.00,,m\n";
    }
    WriteFileBytes(Path("journal.csv"), csv);
    server.Answer = TLocalHttpServer::Http(200, "version=4.0.282\n");
    server.Silent = true;
    auto w = MakeWindow();
    w->show();
    AppStorage().WriteString(kUpdateInfoURLKey, server.Url("/talvo.inf"));
    w->mnCheckForUpdates->trigger();
    ASSERT_TRUE(WaitFor([&] { return !server.Requests.isEmpty(); }, kWaitMs));

    // The gate: the load is held at its first row while the server answers
    // and the answer reaches the window (a queued call to the window, which
    // the filter counts); then the load goes on. How fast the machine
    // reads the rows does not matter.
    struct QueuedCalls : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MetaCall)
                ++Count;
            return false;
        }
    } calls;
    TConverter& c = w->Converter();
    const auto rowLoaded = c.OnTransactionLoaded;
    bool held = false, answeredWhileBusy = false;
    qsizetype boxesWhileBusy = -1;
    c.OnTransactionLoaded = [&](TParsedTransaction* T) {
        if (!held && w->Busy()) {
            held = true;
            w->installEventFilter(&calls);
            server.Release();
            answeredWhileBusy = WaitFor([&] { return calls.Count > 0; }, kWaitMs);
            w->removeEventFilter(&calls);
            QCoreApplication::processEvents();  // the queued call runs
            answeredWhileBusy = answeredWhileBusy && w->Busy();
            boxesWhileBusy = Fake().Boxes.size();
        }
        if (rowLoaded)
            rowLoaded(T);
    };
    Fake().OpenAnswers.enqueue({Path("journal.csv")});
    w->btBrowse->click();
    c.OnTransactionLoaded = rowLoaded;
    ASSERT_TRUE(held);
    ASSERT_TRUE(answeredWhileBusy);
    EXPECT_EQ(boxesWhileBusy, 0);
    EXPECT_FALSE(w->Busy());
    EXPECT_EQ(c.transactions.Count(), 40);
    ASSERT_TRUE(WaitFor([&] { return !Fake().Boxes.isEmpty(); }, kWaitMs));
    EXPECT_EQ(Fake().BoxTexts(), QStringList{"You have the latest version."});
}

}  // namespace
