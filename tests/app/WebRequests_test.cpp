// The update check and the install report against a scripted server on
// 127.0.0.1. No test ever addresses anything but loopback: the refused
// addresses below go through a loopback proxy that counts connections, so
// even a faulty check could not reach them.
#include "app/LocalHttpServer.h"
#include "app/WebRequests.h"
#include "app/qt_print.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <optional>

#include <gtest/gtest.h>

namespace {

// A single QCoreApplication, made on first use and never deleted, so every test's requests share
// one event loop.
QCoreApplication& App()
{
    // argc and argv are static because QCoreApplication keeps references to them for as long as it
    // lives.
    static int argc = 1;
    static char arg0[] = "web_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// How long an awaited answer may take at most: far above what a loaded
// machine needs, so that only a request that never ends runs into it.
constexpr int kWaitMs = 20000;

// Pumps events in slices of up to 10 ms until done() holds or ms has passed. done() is then asked
// once more, so an answer that lands in the last slice still counts. With a done that is always
// false, it is a plain delay of about ms.
bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A self-signed certificate for `altNames` (openssl's subjectAltName form)
// with its key, made with openssl in a temporary folder.
bool MakeCertificate(const QString& altNames, QSslConfiguration& tls)
{
    QTemporaryDir dir;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // An unencrypted P-256 key (-nodes) and a certificate valid for two days. altNames decides
    // which host names the certificate is good for.
    p.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem"), "-days", "2",
                        "-subj", "/CN=Talvo test", "-addext", "subjectAltName=" + altNames});
    // Closing standard input means openssl never waits for typed answers.
    p.closeWriteChannel();
    // On a time-out or a non-zero exit, the merged output is added to the failure.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openssl: " << p.readAll().toStdString();
        return false;
    }
    QFile cert(dir.filePath("cert.pem")), key(dir.filePath("key.pem"));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
    // QSsl::Ec must match the "-newkey ec" key type, or the key loads as null and the final check
    // fails.
    tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem));
    // On the server side, VerifyNone means no certificate is asked of the client.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // A null certificate or key means the PEM text did not parse.
    return !tls.localCertificate().isNull() && !tls.privateKey().isNull();
}

// A short time-out keeps the tests of a server that never answers fast;
// requests that are answered get a long one, so that a slow machine never
// turns an answer into a time-out.
constexpr int kTestTimeoutMs = 300;
constexpr int kAnswerTimeoutMs = 10000;

class WebRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both servers must be up before anything is asked, or a failure would look like a refused
        // request.
        ASSERT_TRUE(server.Listening());
        ASSERT_TRUE(guard.Listening());
        // Loopback addresses never go through a proxy; anything else would
        // land on the guard, which no test expects to see a connection.
        oldProxy = QNetworkProxy::applicationProxy();
        // The previous proxy is kept so that TearDown can restore it for later tests.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", guard.Port()));
    }
    void TearDown() override
    {
        QNetworkProxy::setApplicationProxy(oldProxy);
        // A connection on the guard would mean a request left loopback.
        EXPECT_EQ(guard.Connections, 0);
    }
    // Members are built in declaration order and destroyed in reverse. The application therefore
    // exists before both servers and clients and outlives them.
    QCoreApplication& app = App();  // before the servers and the client
    TLocalHttpServer server;
    TLocalHttpServer guard;
    QNetworkProxy oldProxy;
    TWebClient client{kAnswerTimeoutMs};
    TWebClient quick{kTestTimeoutMs};  // for servers that never answer

    TUpdateCheck Check(const QString& running, const QString& url) { return Check(client, running, url); }
    // Starts the check and waits for its callback. If the callback never comes, the wait fails and
    // an empty TUpdateCheck is returned, so the remaining checks still run.
    static TUpdateCheck Check(TWebClient& c, const QString& running, const QString& url, int waitMs = kWaitMs)
    {
        std::optional<TUpdateCheck> result;
        c.IsNewerVersionAvailable(running, url, [&](const TUpdateCheck& r) { result = r; });
        EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, waitMs)) << url.toStdString();
        return result.value_or(TUpdateCheck{});
    }
};

TEST(WebVersions, PublishedVersionIsNewerPartByPartMissingPartsCountingZero)
{
    struct Case {
        const char* running;
        const char* published;
        bool newer;
    };
    // Parts are compared as numbers from the left, and a missing part counts as 0. For "4.0"
    // against "4.0.1", 4 = 4 and 0 = 0, then 0 < 1, so the published version is newer. A tag after
    // "-" in the running version is ignored.
    const Case cases[] = {
        {"4.0.282", "4.0.283", true},
        {"4.0.282", "4.1", true},
        {"4.0.282", "4.0.282", false},
        {"4.0.282", "4.0.281", false},
        {"4.1.0", "4.0.5", false},
        // A missing part counts as 0: 4.0 is older than 4.0.1.
        {"4.0", "4.0.1", true},
        {"4.0.282", "4.0.282.0", false},
        {"4.0.282", "4.0.282.1", true},
        {"4.0.282.1", "4.0.282", false},
        // The running version's tag is not part of the number.
        {"4.0.282-beta", "4.0.282", false},
        {"4.0.282-beta", "4.0.283", true},
        {"4.0.282-beta.7", "4.0.282", false},
        // Numbers, not texts.
        {"4.0.9", "4.0.10", true},
        {"4.0.10", "4.0.9", false},
        // A part that is not a whole number counts as 0.
        {"4.x.1", "4.0.2", true},
        {"", "0.0.1", true},
        {"5", "4.9.9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.running, c.published), c.newer) << c.running << " vs " << c.published;
}

TEST(WebVersions, InformationFileNamesItsVersionOnADottedNumberOnly)
{
    // The key matches in any case, and a byte-order mark and spaces around the value are dropped.
    // The first version line wins: "version=1" gives "1" even though a dotted line follows. An
    // HTML page gives "".
    const QPair<QString, QString> files[] = {
        {"version=4.0.300\r\n", "4.0.300"},
        {"\xEF\xBB\xBFname=Talvo\nversion= 4.1 \nurl=x\n", "4.1"},
        {"VERSION=4.2\n", "4.2"},
        {"name=Talvo\n", ""},
        {"version=1\nversion=2.0\n", "1"},
        {"<html><body>Not found</body></html>", ""},
    };
    for (const auto& [text, version] : files)
        EXPECT_EQ(VersionOfInfoFile(QString::fromUtf8(text.toUtf8())), version) << text.toStdString();

    // A dotted version needs at least two number parts and no empty part, prefix, suffix or
    // spaces. "1234567890.1" is refused too.
    const QPair<QString, bool> versions[] = {
        {"4.0.1", true}, {"4.1", true},        {"10.20.30.40", true}, {"4", false},
        {"", false},     {"4..1", false},      {"4.0.", false},       {"4.0-beta", false},
        {"v4.0", false}, {" 4.0", false},      {"<b>4.0</b>", false}, {"1234567890.1", false},
    };
    for (const auto& [text, dotted] : versions)
        EXPECT_EQ(IsDottedVersion(text), dotted) << text.toStdString();
}

TEST(WebVersions, OnlyHttpsOrPlainHttpToThisComputerIsAsked)
{
    // Only the addresses are judged: nothing is asked of any of them (the
    // outside names end in the reserved ".invalid").
    const QPair<QString, bool> addresses[] = {
        {"https://updates.invalid/talvo.inf", true},
        {"HTTPS://updates.invalid/", true},
        {"http://127.0.0.1:8080/talvo.inf", true},
        {"http://127.0.0.2/", true},
        {"http://localhost/talvo.inf", true},
        {"http://LOCALHOST:1/", true},
        {"http://[::1]:8080/", true},
        {"http://updates.invalid/talvo.inf", false},
        {"http://192.0.2.10/talvo.inf", false},
        {"http://127.0.0.1@updates.invalid/", false},
        {"http://localhost.invalid/", false},
        {"ftp://127.0.0.1/talvo.inf", false},
        {"file:///etc/passwd", false},
        {"talvo.inf", false},
        {"", false},
    };
    for (const auto& [address, allowed] : addresses) {
        QString error;
        EXPECT_EQ(CheckWebAddress(address, error), allowed) << address.toStdString();
        EXPECT_EQ(error.isEmpty(), allowed) << address.toStdString();
    }
}

// Only a 200 answer whose text names a dotted version succeeds. A 404 page is refused even though
// its body names a version.
TEST_F(WebRequests, UpdateCheckCountsOnlyAnHttp200AnswerThatNamesAVersion)
{
    struct Case {
        const char* name;
        QByteArray answer;
        TUpdateCheck::TResult result;
        const char* version;
        const char* error;  // a part of the reason
    };
    const Case cases[] = {
        {"newer", TLocalHttpServer::Http(200, "name=Talvo\r\nversion=4.0.300\r\n"), TUpdateCheck::ucNewer,
         "4.0.300", ""},
        {"same", TLocalHttpServer::Http(200, "version=4.0.282\n"), TUpdateCheck::ucLatest, "4.0.282", ""},
        {"older", TLocalHttpServer::Http(200, "version=3.9\n"), TUpdateCheck::ucLatest, "3.9", ""},
        {"404 page", TLocalHttpServer::Http(404, "<html>version=9.9.9</html>\nversion=9.9.9\n"),
         TUpdateCheck::ucFailed, "", "HTTP status 404"},
        {"server error", TLocalHttpServer::Http(500, "version=9.9.9\n"), TUpdateCheck::ucFailed, "",
         "HTTP status 500"},
        {"garbage", TLocalHttpServer::Http(200, "<html><body>Welcome</body></html>"), TUpdateCheck::ucFailed,
         "", "no version number"},
        {"no dotted version", TLocalHttpServer::Http(200, "version=latest\n"), TUpdateCheck::ucFailed, "",
         "no version number"},
        {"empty answer", TLocalHttpServer::Http(200, ""), TUpdateCheck::ucFailed, "", "no version number"},
        {"not http", "SSH-2.0-OpenSSH\r\n", TUpdateCheck::ucFailed, "", ""},
        {"huge answer",
         TLocalHttpServer::Http(200, "version=9.9.9\n" + QByteArray(TWebClient::MaxAnswerBytes + 4096, 'x')),
         TUpdateCheck::ucFailed, "", "larger than"},
    };
    for (const Case& c : cases) {
        // Each case checks that its request did reach the server. A failure therefore comes from
        // the answer, not from a refusal before sending.
        server.Answer = c.answer;
        const qsizetype before = server.Requests.size();
        const TUpdateCheck r = Check("4.0.282", server.Url("/talvo.inf"));
        EXPECT_GT(server.Requests.size(), before) << c.name;
        EXPECT_EQ(r.Result, c.result) << c.name;
        EXPECT_EQ(r.NewVersion, QString::fromLatin1(c.version)) << c.name;
        // In the "not http" case the expected part of the error is empty, so only the result is
        // checked there.
        EXPECT_TRUE(r.Error.contains(QString::fromLatin1(c.error))) << c.name << ": " << r.Error.toStdString();
        // Error is empty exactly when the check did not fail.
        EXPECT_EQ(r.Error.isEmpty(), c.result != TUpdateCheck::ucFailed) << c.name;
    }
    ASSERT_FALSE(server.Requests.isEmpty());
    EXPECT_EQ(server.Requests[0].Method, "GET");
    EXPECT_EQ(server.Requests[0].Path, "/talvo.inf");
    // After every callback has run, no request may be left pending.
    EXPECT_EQ(client.Pending(), 0);
}

TEST_F(WebRequests, UpdateCheckGivesUpOnASilentServerAndARefusedConnection)
{
    // A silent server accepts the connection and never answers. The quick client gives up after
    // 300 ms, which its message states as 0.3 seconds. The 50 ms slack allows for timer
    // granularity.
    server.Silent = true;
    QElapsedTimer t;
    t.start();
    const TUpdateCheck silent = Check(quick, "4.0.282", server.Url("/talvo.inf"));
    EXPECT_EQ(silent.Result, TUpdateCheck::ucFailed);
    EXPECT_TRUE(silent.Error.contains("no answer within 0.3 seconds")) << silent.Error.toStdString();
    EXPECT_GE(t.elapsed(), kTestTimeoutMs - 50);
    EXPECT_EQ(server.Requests.size(), 1);

    // A port nobody listens on any more.
    const QString closed = server.Url("/talvo.inf");
    server.Close();
    const TUpdateCheck refused = Check("4.0.282", closed);
    EXPECT_EQ(refused.Result, TUpdateCheck::ucFailed);
    EXPECT_FALSE(refused.Error.isEmpty());
    EXPECT_EQ(client.Pending(), 0);
    EXPECT_EQ(quick.Pending(), 0);
}

TEST_F(WebRequests, RedirectsAreFollowedOnlyToAllowedAddresses)
{
    server.Answers["/old"] = TLocalHttpServer::Redirect("/talvo.inf");
    server.Answers["/talvo.inf"] = TLocalHttpServer::Http(200, "version=4.0.283\n");
    server.Answers["/plain"] = TLocalHttpServer::Redirect("http://192.0.2.10/talvo.inf");
    server.Answers["/ftp"] = TLocalHttpServer::Redirect("ftp://127.0.0.1/talvo.inf");
    // A relative redirect on the same loopback server is followed, so the version comes from
    // /talvo.inf.
    const TUpdateCheck followed = Check("4.0.282", server.Url("/old"));
    EXPECT_EQ(followed.Result, TUpdateCheck::ucNewer);
    EXPECT_EQ(followed.NewVersion, "4.0.283");

    const TUpdateCheck plain = Check("4.0.282", server.Url("/plain"));
    EXPECT_EQ(plain.Result, TUpdateCheck::ucFailed);
    EXPECT_TRUE(plain.Error.contains("redirected")) << plain.Error.toStdString();
    // Not followed at all: the redirect answer itself is no version.
    EXPECT_EQ(Check("4.0.282", server.Url("/ftp")).Result, TUpdateCheck::ucFailed);
    // The four requests are /old, /talvo.inf, /plain and /ftp. Neither refused redirect target was
    // ever asked.
    EXPECT_EQ(server.Requests.size(), 4);
}

TEST_F(WebRequests, RefusedOrEmptyAddressesMakeNoRequest)
{
    for (const char* address : {"http://192.0.2.10/talvo.inf", "http://updates.invalid/talvo.inf",
                                "ftp://127.0.0.1/talvo.inf", "talvo.inf"}) {
        const TUpdateCheck r = Check("4.0.282", address);
        EXPECT_EQ(r.Result, TUpdateCheck::ucFailed) << address;
        EXPECT_TRUE(r.Error.contains("https://")) << r.Error.toStdString();
    }
    // Empty or blank addresses are not an error: they give ucNoAddress.
    for (const char* address : {"", "  "}) {
        const TUpdateCheck r = Check("4.0.282", address);
        EXPECT_EQ(r.Result, TUpdateCheck::ucNoAddress) << address;
    }
    for (const char* address : {"http://192.0.2.10/service", ""}) {
        std::optional<bool> sent;
        // An install report to a refused or empty address leaves nothing pending. Its callback
        // still arrives, through the event loop, with false.
        client.SendInstallReport(address, "talvo", "4.0.282", "AB", [&](bool ok) { sent = ok; });
        EXPECT_EQ(client.Pending(), 0);
        ASSERT_TRUE(WaitFor([&] { return sent.has_value(); }));
        EXPECT_FALSE(*sent);
    }
    // A pause of 100 ms gives any stray connection time to be counted.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(server.Connections, 0);
}

TEST_F(WebRequests, InstallReportPostsItsFieldsInOrderLeavingEmptyOnesOut)
{
    server.Answer = TLocalHttpServer::Http(200, "thanks");
    struct Case {
        const char* cin;
        QList<QPair<QString, QString>> fields;
    };
    // The cin value is trimmed and upper-cased. An empty cin leaves its field out, and the other
    // fields keep their order.
    const Case cases[] = {
        {" 0a1b2c3d4e5f60718293a4b5c6d7e8f9 ",
         {{"app", "talvo"}, {"version", "4.0.282-beta"}, {"cin", "0A1B2C3D4E5F60718293A4B5C6D7E8F9"},
          {"installed", "1"}, {"os", "mac"}}},
        {"", {{"app", "talvo"}, {"version", "4.0.282-beta"}, {"installed", "1"}, {"os", "mac"}}},
    };
    for (const Case& c : cases) {
        std::optional<bool> sent;
        client.SendInstallReport(server.Url("/service/install"), "talvo", "4.0.282-beta", c.cin,
                                 [&](bool ok) { sent = ok; });
        ASSERT_TRUE(WaitFor([&] { return sent.has_value(); }));
        EXPECT_TRUE(*sent);
        ASSERT_FALSE(server.Requests.isEmpty());
        const TLocalHttpServer::TRequest& r = server.Requests.last();
        EXPECT_EQ(r.Method, "POST");
        EXPECT_EQ(r.Path, "/service/install");
        EXPECT_TRUE(r.Head.contains("multipart/form-data")) << r.Head.toStdString();
        EXPECT_EQ(TLocalHttpServer::FormFields(r), c.fields) << r.Body.toStdString();
    }

    std::optional<QString> response;
    // The empty field "b" is left out, and "x=y" is sent whole as a value. The callback receives
    // the answer's body text.
    client.PostFormFields(server.Url("/form"), {{"a", "1"}, {"b", ""}, {"c", "x=y"}},
                          [&](bool ok, const QString& text) { response = ok ? text : QStringLiteral("<failed>"); });
    ASSERT_TRUE(WaitFor([&] { return response.has_value(); }));
    EXPECT_EQ(*response, "thanks");
    EXPECT_EQ(TLocalHttpServer::FormFields(server.Requests.last()),
              (QList<QPair<QString, QString>>{{"a", "1"}, {"c", "x=y"}}));
}

TEST_F(WebRequests, InstallReportGivesUpSilentlyWithinItsTimeOut)
{
    server.Silent = true;
    std::optional<bool> sent;
    QElapsedTimer t;
    t.start();
    // A silent server: the report gives up after the quick client's 300 ms and calls back with
    // false.
    quick.SendInstallReport(server.Url("/service/install"), "talvo", "4.0.282", "AB", [&](bool ok) { sent = ok; });
    ASSERT_TRUE(WaitFor([&] { return sent.has_value(); }));
    EXPECT_FALSE(*sent);
    // Not before its time-out; a report that never gave up would have run
    // into the wait above.
    EXPECT_GE(t.elapsed(), kTestTimeoutMs - 50);
    // The single request shows that the report was sent and not retried.
    EXPECT_EQ(server.Requests.size(), 1);
}

TEST_F(WebRequests, AClientGoneWithARequestRunningCallsBackNobody)
{
    server.Silent = true;
    bool called = false;
    {
        // Destroying the client while its request runs must leave the callback unrun.
        TWebClient c(kTestTimeoutMs);
        c.DownloadText(server.Url("/talvo.inf"), [&](const TWebAnswer&) { called = true; });
        ASSERT_TRUE(WaitFor([&] { return !server.Requests.isEmpty(); }));
        EXPECT_EQ(c.Pending(), 1);
    }
    // The wait lasts twice the time-out plus 100 ms, so a time-out callback would have fired by
    // then if it were still armed.
    WaitFor([] { return false; }, 2 * kTestTimeoutMs + 100);
    EXPECT_FALSE(called);
}

TEST_F(WebRequests, HttpsIsAskedOnlyWithAVerifiedCertificate)
{
    struct Case {
        const char* name;
        const char* altNames;
        bool trusted;
        TUpdateCheck::TResult result;
    };
    // A self-signed certificate outside the trust store fails. Trusting it with matching names
    // succeeds. Trusting a certificate made for another host name still fails.
    const Case cases[] = {
        {"self-signed, not trusted", "IP:127.0.0.1", false, TUpdateCheck::ucFailed},
        {"trusted", "IP:127.0.0.1,DNS:localhost", true, TUpdateCheck::ucNewer},
        {"trusted, for another name", "DNS:updates.invalid", true, TUpdateCheck::ucFailed},
    };
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    for (const Case& c : cases) {
        QSslConfiguration tls;
        ASSERT_TRUE(MakeCertificate(c.altNames, tls)) << c.name;
        TLocalHttpServer https(tls);
        ASSERT_TRUE(https.Listening());
        https.Answer = TLocalHttpServer::Http(200, "version=4.0.283\n");
        QSslConfiguration trust = original;
        if (c.trusted)
            trust.addCaCertificate(tls.localCertificate());
        // The trusted CA is added only through the default configuration, which the client uses
        // for its handshake.
        QSslConfiguration::setDefaultConfiguration(trust);
        // A client of its own per case: nothing of the case before (a
        // connection, a session) is reused, and a handshake on a busy
        // machine has the time it needs.
        TWebClient fresh(kAnswerTimeoutMs);
        const TUpdateCheck r = Check(fresh, "4.0.282", https.Url("/talvo.inf"));
        // The original configuration is restored before any expectation. A failing case therefore
        // never leaves the test CA trusted for later tests.
        QSslConfiguration::setDefaultConfiguration(original);
        EXPECT_EQ(r.Result, c.result) << c.name << ": " << r.Error.toStdString();
        // A refused certificate ends the request before it is sent.
        EXPECT_EQ(https.Requests.size(), c.result == TUpdateCheck::ucNewer ? 1 : 0) << c.name;
    }
}

TEST_F(WebRequests, HttpsIsNeverRedirectedDownToPlainHttp)
{
    QSslConfiguration tls;
    ASSERT_TRUE(MakeCertificate("IP:127.0.0.1,DNS:localhost", tls));
    TLocalHttpServer https(tls);
    ASSERT_TRUE(https.Listening());
    server.Answer = TLocalHttpServer::Http(200, "version=4.0.283\n");
    // "/down" points at the plain-http server, which would answer 4.0.283. "/same" is relative and
    // stays on https, where the answer is 4.0.284.
    https.Answers["/down"] = TLocalHttpServer::Redirect(server.Url("/talvo.inf").toUtf8());
    https.Answers["/same"] = TLocalHttpServer::Redirect("/talvo.inf");
    https.Answers["/talvo.inf"] = TLocalHttpServer::Http(200, "version=4.0.284\n");
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trust = original;
    trust.addCaCertificate(tls.localCertificate());
    QSslConfiguration::setDefaultConfiguration(trust);
    // Two handshakes and a redirect each, on a client of their own.
    TWebClient patient(kAnswerTimeoutMs);
    const TUpdateCheck down = Check(patient, "4.0.282", https.Url("/down"));
    const TUpdateCheck same = Check(patient, "4.0.282", https.Url("/same"));
    QSslConfiguration::setDefaultConfiguration(original);

    EXPECT_EQ(down.Result, TUpdateCheck::ucFailed);
    EXPECT_TRUE(down.Error.contains("redirected from https")) << down.Error.toStdString();
    // The plain server saw no connection, so the downgrade was refused before any connection to it
    // was made.
    EXPECT_EQ(server.Connections, 0);
    EXPECT_EQ(same.Result, TUpdateCheck::ucNewer) << same.Error.toStdString();
    EXPECT_EQ(same.NewVersion, "4.0.284");
}

}  // namespace
