// A scripted HTTP server (or HTTPS, given a TLS configuration) on
// 127.0.0.1 (any free port) for the tests of the web requests. It records every request and answers each path with the
// bytes set for it (or the default answer); a silent server reads the
// request and never answers. Only loopback is ever used.
#pragma once

// Qt's network threads (the access manager's, the system proxy lookup's)
// may still be ending when the process exits; the leak checker's stop of
// every thread at exit can then deadlock inside the sanitizer runtime. The
// programs that include this header (one test program each) skip that
// check at exit; every other test program keeps it.
extern "C" const char* __lsan_default_options()
{
    return "leak_check_at_exit=0";
}

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

class TLocalHttpServer {
public:
    struct TRequest {
        QByteArray Method;
        QByteArray Path;
        QByteArray Head;  // request line and headers
        QByteArray Body;
    };

    // The answer for a path, else `Answer`; `Silent` answers nothing.
    QHash<QByteArray, QByteArray> Answers;
    QByteArray Answer = Http(200, "version=4.0.282\r\n");
    bool Silent = false;

    QList<TRequest> Requests;
    int Connections = 0;

    TLocalHttpServer() : FServer(std::make_unique<QTcpServer>()) { Listen(); }
    // An HTTPS server with the certificate and key of `tls`.
    explicit TLocalHttpServer(const QSslConfiguration& tls) : FTls(true)
    {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        FServer = std::move(server);
        Listen();
    }

    bool Listening() const { return FServer->isListening(); }
    quint16 Port() const { return FServer->serverPort(); }
    QString Url(const QString& path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(FTls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(Port())
            .arg(path);
    }
    // Stops listening: its port then refuses connections.
    void Close() { FServer->close(); }
    // Answers the requests held while the server was silent.
    void Release()
    {
        Silent = false;
        for (const auto& [socket, path] : FHeld)
            if (socket) {
                socket->write(Answers.value(path, Answer));
                socket->disconnectFromHost();
            }
        FHeld.clear();
    }

    // An HTTP answer with `body`, closing the connection.
    static QByteArray Http(int status, const QByteArray& body, const QByteArray& headers = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/plain\r\n"
               + headers + "Content-Length: " + QByteArray::number(body.size())
               + "\r\nConnection: close\r\n\r\n" + body;
    }
    static QByteArray Redirect(const QByteArray& location)
    {
        return Http(302, {}, "Location: " + location + "\r\n");
    }

    // The text fields of a multipart form body, in order.
    static QList<QPair<QString, QString>> FormFields(const TRequest& r)
    {
        QList<QPair<QString, QString>> fields;
        const QRegularExpression b(QStringLiteral("boundary=\"?([^\"\\r\\n;]+)"));
        const auto m = b.match(QString::fromLatin1(r.Head));
        if (!m.hasMatch())
            return fields;
        const QByteArray boundary = "--" + m.captured(1).toLatin1();
        for (const QByteArray& part : Split(r.Body, boundary)) {
            const qsizetype end = part.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            const QRegularExpression n(QStringLiteral("name=\"([^\"]*)\""));
            const auto nm = n.match(QString::fromUtf8(part.left(end)));
            QByteArray value = part.mid(end + 4);
            if (value.endsWith("\r\n"))
                value.chop(2);
            if (nm.hasMatch())
                fields.append({nm.captured(1), QString::fromUtf8(value)});
        }
        return fields;
    }

private:
    static QList<QByteArray> Split(const QByteArray& body, const QByteArray& boundary)
    {
        QList<QByteArray> out;
        qsizetype at = body.indexOf(boundary);
        while (at >= 0) {
            const qsizetype next = body.indexOf(boundary, at + boundary.size());
            if (next < 0)
                break;
            out.append(body.mid(at + boundary.size(), next - at - boundary.size()));
            at = next;
        }
        return out;
    }

    void Listen()
    {
        FServer->listen(QHostAddress::LocalHost, 0);
        // A TLS connection is pending once its handshake is done.
        QObject::connect(FServer.get(), &QTcpServer::pendingConnectionAvailable, FServer.get(),
                         [this] { Accept(); });
    }

    void Accept()
    {
        while (QTcpSocket* s = FServer->nextPendingConnection()) {
            ++Connections;
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                buffer->append(s->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                TRequest r;
                r.Head = buffer->left(end);
                const QRegularExpression cl(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
                const auto m = cl.match(QString::fromLatin1(r.Head));
                const qsizetype length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
                if (buffer->size() < end + 4 + length)
                    return;
                r.Body = buffer->mid(end + 4, length);
                const QList<QByteArray> first = r.Head.left(r.Head.indexOf("\r\n")).split(' ');
                r.Method = first.value(0);
                r.Path = first.value(1);
                buffer->clear();
                Requests.append(r);
                if (Silent) {
                    FHeld.append({s, r.Path});
                    return;
                }
                s->write(Answers.value(r.Path, Answer));
                s->disconnectFromHost();
            });
        }
    }

    bool FTls = false;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> FHeld;
    std::unique_ptr<QTcpServer> FServer;
};
