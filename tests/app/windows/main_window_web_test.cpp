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
#include <QFile>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

constexpr int kTestTimeoutMs = 300;

class MainWindowWeb : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(server.Listening());
        oldTimeout = TWebClient::DefaultTimeoutMs;
        TWebClient::DefaultTimeoutMs = kTestTimeoutMs;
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
        EXPECT_TRUE(WaitFor([&] { return Fake().Boxes.size() > before; }, 3000)) << address.toStdString();
        EXPECT_TRUE(WaitFor([&] { return w.mnCheckForUpdates->isEnabled(); }, 1000));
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
    auto w = MakeWindow();
    AppStorage().WriteString(kUpdateInfoURLKey, server.Url("/talvo.inf"));
    w->mnCheckForUpdates->trigger();
    // The window is not blocked, and a second click while the first check
    // runs asks nothing more.
    EXPECT_FALSE(w->mnCheckForUpdates->isEnabled());
    w->mnCheckForUpdatesClick();
    ASSERT_TRUE(WaitFor([&] { return !Fake().Boxes.isEmpty(); }, 3000));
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
            ASSERT_TRUE(WaitFor([&] { return !server.Requests.isEmpty(); }, 3000));
        } else {
            ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive(); }, 3000));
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
    for (int i = 0; i < 20000; ++i) {
        csv += QByteArray::number(i) + ",01/15/2024,Checking,,10.00,m\n";
        csv += QByteArray::number(i) + ",01/15/2024,Sales,10.00,,m\n";
    }
    WriteFileBytes(Path("big.csv"), csv);
    server.Answer = TLocalHttpServer::Http(200, "version=4.0.282\n");
    server.Silent = true;
    // The load lets events through only now and then: the full time-out.
    TWebClient::DefaultTimeoutMs = 5000;
    auto w = MakeWindow();
    w->show();
    AppStorage().WriteString(kUpdateInfoURLKey, server.Url("/talvo.inf"));
    w->mnCheckForUpdates->trigger();
    ASSERT_TRUE(WaitFor([&] { return !server.Requests.isEmpty(); }, 3000));

    // The answer goes out once the load is running.
    int busyAfterAnswer = 0, boxesWhileBusy = 0;
    auto* probe = new QTimer(w.get());
    QObject::connect(probe, &QTimer::timeout, w.get(), [&] {
        if (!w->Busy())
            return;
        if (server.Silent) {
            server.Release();
            return;
        }
        ++busyAfterAnswer;
        boxesWhileBusy += int(Fake().Boxes.size());
    });
    probe->start(0);
    Fake().OpenAnswers.enqueue({Path("big.csv")});
    w->btBrowse->click();
    probe->stop();
    ASSERT_GT(busyAfterAnswer, 2);
    EXPECT_EQ(boxesWhileBusy, 0);
    ASSERT_TRUE(WaitFor([&] { return !Fake().Boxes.isEmpty(); }, 3000));
    EXPECT_EQ(Fake().BoxTexts(), QStringList{"You have the latest version."});
}

}  // namespace
