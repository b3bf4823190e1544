/*
 * Implements the update check and the install report on one asynchronous request path. Each public
 * call either answers at once through Later, for an empty address, or goes through Start. Start
 * runs CheckWebAddress, builds the request and sends it with a caller-given function. It attaches
 * idle and total timers, a size limit and a redirect check, then turns the finished reply into a
 * TWebAnswer. IsNewerVersionAvailable and PostFormFields interpret that answer; FContext receives
 * every callback, so destroying it first silences the requests still running.
 */
#include "app/WebRequests.h"

#include "app/Converter.h"
#include "model/rtl.h"

#include <QHostAddress>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

// Read as the constructor's default argument, so a change affects only clients created afterwards.
int TWebClient::DefaultTimeoutMs = 5000;

namespace {

// A redirect chain longer than this ends the request.
constexpr int kMaxRedirects = 5;

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// The value of one version part: a whole number, else 0.
qint64 PartValue(const QStringList& parts, qsizetype i)
{
    qint64 v = 0;
    // An index past the list end and a text that rtl::TryStrToInt64 rejects both give 0.
    if (i >= parts.size() || !rtl::TryStrToInt64(parts[i], v))
        return 0;
    return v;
}

QString Seconds(int ms)
{
    // 5000 ms gives "5 seconds", 2500 ms gives "2.5 seconds".
    return QString::number(ms / 1000.0) + QStringLiteral(" seconds");
}

}  // namespace

bool CheckWebAddress(const QString& address, QString& error)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty()) {
        if (scheme == QLatin1String("https"))
            return true;
        if (scheme == QLatin1String("http") && IsLoopbackHost(url.host()))
            return true;
    }
    error = QStringLiteral("\"%1\" is not an https:// address").arg(address);
    return false;
}

bool IsNewerVersion(const QString& running, const QString& published)
{
    // Only the running version loses its "-tag". Example: "4.0.282-beta" against "4.0.300"
    // compares 4=4, 0=0, then 300>282, giving true; "4.0" against "4.0.0" never differs, giving
    // false.
    const qsizetype dash = running.indexOf(u'-');
    const QStringList a = (dash < 0 ? running : running.left(dash)).split(u'.');
    const QStringList b = published.split(u'.');
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = PartValue(a, i), y = PartValue(b, i);
        if (y != x)
            return y > x;
    }
    return false;
}

bool IsDottedVersion(const QString& text)
{
    // Two to sixteen parts of at most nine digits each, so a lone "5" is refused and every part
    // fits in qint64.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){1,15}$"));
    return re.match(text).hasMatch();
}

QString VersionOfInfoFile(const QString& text)
{
    QString t = text;
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    QStringList lines;
    // Lines are trimmed before the lookup, so indented "version=..." lines are still found.
    for (const QString& line : TConverter::SplitTextLines(t))
        lines.append(rtl::Trim(line));
    return rtl::Trim(rtl::Values(lines, QStringLiteral("version")));
}

TWebClient::TWebClient(int timeoutMs)
    : FTimeoutMs(timeoutMs), FContext(std::make_unique<QObject>()),
      FManager(std::make_unique<QNetworkAccessManager>())
{
}

TWebClient::~TWebClient()
{
    // The receiver goes first, so a reply torn down with the manager calls
    // back nobody.
    FContext.reset();
    FManager.reset();
}

// The timer's context is FContext: a client destroyed before the event loop runs drops the
// callback, and done never runs before the calling method has returned.
void TWebClient::Later(TDone done, const TWebAnswer& answer)
{
    if (done)
        QTimer::singleShot(0, FContext.get(), [done, answer] { done(answer); });
}

void TWebClient::Start(const QString& url,
                       const std::function<QNetworkReply*(const QNetworkRequest&)>& send, TDone done)
{
    // A refused address leaves Ok false and Status 0, with CheckWebAddress's reason in Error;
    // FPending is not counted for it.
    TWebAnswer refused;
    if (!CheckWebAddress(url, refused.Error)) {
        Later(std::move(done), refused);
        return;
    }
    QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
    // Under this policy a redirect is followed only after redirectAllowed is emitted, which the
    // redirected handler below does only for an acceptable target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply* reply = send(request);
    ++FPending;

    // Why the request was ended on our side (time-out, refused redirect,
    // an answer too large); empty while it runs.
    auto failure = std::make_shared<QString>();
    // Only the first reason is kept: abort ends the reply, and a later timer or progress signal
    // must not replace the reason.
    auto stop = [reply, failure](const QString& why) {
        if (failure->isEmpty())
            *failure = why;
        // Aborting makes the reply finish, so the finished handler still runs once and reports the
        // stored reason.
        reply->abort();
    };
    // No progress for one time-out (connecting, or waiting for the answer)
    // ends the request, and so does twice that in all.
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    auto* total = new QTimer(reply);
    total->setSingleShot(true);
    // With 5000 ms this reads "no answer within 5 seconds"; the idle timer gets 5 s per stall and
    // the total timer 10 s.
    const QString timedOut = QStringLiteral("no answer within ") + Seconds(FTimeoutMs);
    QObject::connect(idle, &QTimer::timeout, reply, [stop, timedOut] { stop(timedOut); });
    QObject::connect(total, &QTimer::timeout, reply, [stop, timedOut] { stop(timedOut); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [idle] { idle->start(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [idle, stop](qint64 received, qint64) {
        idle->start();
        // MaxAnswerBytes is 1 << 20, so 1048577 received bytes stop the request.
        if (received > MaxAnswerBytes)
            stop(QStringLiteral("the answer is larger than %1 bytes").arg(MaxAnswerBytes));
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, stop](const QUrl& to) {
        // A relative Location is resolved against the reply's current address before it is
        // checked.
        const QUrl target = reply->url().resolved(to);
        QString why;
        // A request made over https is never taken down to plain http, not
        // even to this computer.
        if (reply->request().url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
            target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            stop(QStringLiteral("redirected from https to \"%1\"").arg(target.toString()));
        else if (CheckWebAddress(target.toString(), why))
            emit reply->redirectAllowed();
        else
            stop(QStringLiteral("redirected elsewhere: ") + why);
    });
    // Connected with FContext as context, so resetting FContext in the destructor disconnects this
    // handler and its use of this.
    QObject::connect(reply, &QNetworkReply::finished, FContext.get(), [this, reply, failure, done] {
        --FPending;
        TWebAnswer a;
        // An aborted reply has its status reset to 0 below, even if a status line had already
        // arrived.
        a.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!failure->isEmpty()) {
            a.Status = 0;
            a.Error = *failure;
        } else if (reply->error() == QNetworkReply::NoError || a.Status != 0) {
            // Any HTTP answer counts as an answer; its status tells the rest.
            a.Ok = true;
            a.Body = reply->readAll();
        } else {
            // Reached only with no HTTP status, such as a refused connection or a failed
            // certificate check.
            a.Error = reply->errorString();
        }
        // Deleting the reply later also frees its timers and, for a post, its form.
        reply->deleteLater();
        if (done)
            done(a);
    });
    idle->start(FTimeoutMs);
    total->start(2 * FTimeoutMs);
}

void TWebClient::DownloadText(const QString& url, std::function<void(const TWebAnswer&)> done)
{
    Start(url, [this](const QNetworkRequest& r) { return FManager->get(r); }, std::move(done));
}

void TWebClient::IsNewerVersionAvailable(const QString& currentVersion, const QString& url,
                                         std::function<void(const TUpdateCheck&)> done)
{
    const QString address = rtl::Trim(url);
    if (address.isEmpty()) {
        // The empty answer is ignored; deferring keeps the callback asynchronous like a real
        // request.
        Later([done](const TWebAnswer&) {
            TUpdateCheck r;
            r.Result = TUpdateCheck::ucNoAddress;
            if (done)
                done(r);
        }, {});
        return;
    }
    DownloadText(address, [currentVersion, done](const TWebAnswer& a) {
        TUpdateCheck r;
        if (!a.Ok) {
            r.Error = a.Error;
        } else if (a.Status != 200) {
            // For example, a 404 gives "the server answered with HTTP status 404" while Result
            // stays ucFailed.
            r.Error = QStringLiteral("the server answered with HTTP status %1").arg(a.Status);
        } else {
            const QString v = VersionOfInfoFile(QString::fromUtf8(a.Body));
            if (!IsDottedVersion(v)) {
                r.Error = QStringLiteral("the answer names no version number");
            } else {
                r.NewVersion = v;
                // ucLatest also covers a published version older than the running one.
                r.Result = IsNewerVersion(currentVersion, v) ? TUpdateCheck::ucNewer : TUpdateCheck::ucLatest;
            }
        }
        if (done)
            done(r);
    });
}

void TWebClient::PostFormFields(const QString& url, const TFormFields& fields,
                                std::function<void(bool ok, const QString& response)> done)
{
    // Start calls this only after the address check, so a refused address builds no form.
    auto send = [this, fields](const QNetworkRequest& r) {
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto& [name, value] : fields) {
            if (value.isEmpty())
                continue;
            QString n = name;
            // Removing line breaks and replacing quotes keeps the name inside its quotes on one
            // header line.
            n.remove(u'\r').remove(u'\n').replace(u'"', QStringLiteral("%22"));
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(n));
            part.setBody(value.toUtf8());
            form->append(part);
        }
        QNetworkReply* reply = FManager->post(r, form);
        // Parented to the reply, so the form is freed together with it.
        form->setParent(reply);
        return reply;
    };
    Start(url, send, [done](const TWebAnswer& a) {
        // Only a 2xx status counts as success; a 404 or 500 answer gives false and no body.
        const bool ok = a.Ok && a.Status >= 200 && a.Status < 300;
        if (done)
            done(ok, ok ? QString::fromUtf8(a.Body) : QString());
    });
}

void TWebClient::PostForm(const QString& url, const TFormFields& fields, std::function<void(bool ok)> done)
{
    PostFormFields(url, fields, [done](bool ok, const QString&) {
        if (done)
            done(ok);
    });
}

TFormFields TWebClient::InstallReportFields(const QString& app, const QString& version, const QString& cin)
{
    // These fields keep empty values; PostFormFields drops them when sending.
    return {{QStringLiteral("app"), app},
            {QStringLiteral("version"), version},
            {QStringLiteral("cin"), rtl::Trim(rtl::UpperCase(cin))},
            {QStringLiteral("installed"), QStringLiteral("1")},
            {QStringLiteral("os"), QStringLiteral("mac")}};
}

void TWebClient::SendInstallReport(const QString& url, const QString& app, const QString& version,
                                   const QString& cin, std::function<void(bool ok)> done)
{
    const QString address = rtl::Trim(url);
    if (address.isEmpty()) {
        // No request is made; done learns false from the event loop.
        Later([done](const TWebAnswer&) {
            if (done)
                done(false);
        }, {});
        return;
    }
    PostForm(address, InstallReportFields(app, version, cin), std::move(done));
}
