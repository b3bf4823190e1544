// The program's two requests to the maker's web site: the update check
// (a GET of a small name=value information file) and the install report
// (a multipart form post). Both run on Qt's network access manager without
// blocking: every request ends in a callback from the event loop.
//
// Addresses: https:// only; plain http:// only to this computer
// (localhost, 127.0.0.0/8, ::1). Any other address is refused before a
// request is made. Certificates are always verified; a redirect is only
// followed to an address that passes the same rule.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QObject;

// Settings key (program's own store) of the address of the update
// information file; empty by default, which turns the update check off.
inline constexpr const char* kUpdateInfoURLKey = "updateinfourl";
// Settings key (program's own store) of the address the install report is
// posted to; empty by default, which sends no report at all.
inline constexpr const char* kInstallReportURLKey = "installreporturl";

// Whether `address` may be requested (see above); false with the reason
// in `error` otherwise.
bool CheckWebAddress(const QString& address, QString& error);

// True when `published` is a newer version than `running`. Both are
// dotted numbers compared part by part; a missing part counts as 0 (so
// 4.0 is older than 4.0.1) and so does a part that is not a whole number.
// A "-tag" after the running version (4.0.282-beta) is ignored.
bool IsNewerVersion(const QString& running, const QString& published);
// Whether `text` is a dotted version number (digits, at least one dot).
bool IsDottedVersion(const QString& text);
// The "version" value of an information file's name=value lines, trimmed
// (empty when there is none).
QString VersionOfInfoFile(const QString& text);

// How a request ended.
struct TWebAnswer {
    // The request reached the server and an answer came back (any HTTP
    // status); false for a refused address, no connection, a time-out...
    bool Ok = false;
    int Status = 0;     // HTTP status code; 0 without an answer
    QByteArray Body;    // the answer's body
    QString Error;      // why it failed (empty when Ok)
};

// The result of the update check.
struct TUpdateCheck {
    enum TResult { ucNewer, ucLatest, ucFailed, ucNoAddress };
    TResult Result = ucFailed;
    QString NewVersion;  // the published version (ucNewer, ucLatest)
    QString Error;       // why the check could not be made (ucFailed)
};

// Fields of a multipart form, in order.
using TFormFields = QList<QPair<QString, QString>>;

class TWebClient {
public:
    // Connection and response time-outs of every request, in ms; each
    // request gets at most twice this in all. Tests shorten it.
    static int DefaultTimeoutMs;
    // The largest answer read; a longer one ends the request with an error.
    static constexpr qint64 MaxAnswerBytes = 1 << 20;

    explicit TWebClient(int timeoutMs = DefaultTimeoutMs);
    // Drops the requests still running; their callbacks are not called.
    ~TWebClient();
    TWebClient(const TWebClient&) = delete;
    TWebClient& operator=(const TWebClient&) = delete;

    // GET of `url`; `done` gets the answer.
    void DownloadText(const QString& url, std::function<void(const TWebAnswer&)> done);
    // Downloads the information file at `url` and compares its "version"
    // with `currentVersion`. Only an HTTP 200 answer that names a dotted
    // version counts; anything else is ucFailed with the reason. An empty
    // `url` makes no request and answers ucNoAddress.
    void IsNewerVersionAvailable(const QString& currentVersion, const QString& url,
                                 std::function<void(const TUpdateCheck&)> done);
    // Posts `fields` as a multipart form (text fields in order; a field
    // with an empty value is left out). `done` gets true and the answer's
    // body when the post went through, false and an empty text otherwise.
    void PostFormFields(const QString& url, const TFormFields& fields,
                        std::function<void(bool ok, const QString& response)> done);
    // PostFormFields without the answer's body.
    void PostForm(const QString& url, const TFormFields& fields, std::function<void(bool ok)> done = {});
    // Posts the install report: "app", "version", "cin" (upper-cased and
    // trimmed), "installed" = "1", "os" = "mac". An empty `url` sends
    // nothing. Failures are only told to `done`.
    void SendInstallReport(const QString& url, const QString& app, const QString& version,
                           const QString& cin, std::function<void(bool ok)> done = {});

    // The form fields of the install report, in order (empty ones left in).
    static TFormFields InstallReportFields(const QString& app, const QString& version,
                                           const QString& cin);

    // Requests started and not yet ended.
    int Pending() const { return FPending; }

private:
    using TDone = std::function<void(const TWebAnswer&)>;
    // Starts a request made by `send` after the address check; `done` is
    // called once, from the event loop.
    void Start(const QString& url, const std::function<QNetworkReply*(const QNetworkRequest&)>& send,
               TDone done);
    // Calls `done` with `answer` from the event loop.
    void Later(TDone done, const TWebAnswer& answer);

    int FTimeoutMs;
    int FPending = 0;
    // Receiver of every reply's signals: deleting it first drops the
    // callbacks of the requests still running.
    std::unique_ptr<QObject> FContext;
    std::unique_ptr<QNetworkAccessManager> FManager;
};
