// A QBJ file's text with what differs from run to run (request and list
// ids, transaction ids, UUIDs) masked, so that two files can be compared.
#pragma once

#include <QRegularExpression>
#include <QString>

// The QBJ text with the clock and GUID parts of its identifiers masked.
inline QString MaskQBJ(const QString& text)
{
    QString s = text;
    static const QRegularExpression ids(
        QStringLiteral("-\\d+</(ListID|ListIDInRequest|listIDDependency|TxnID|TxnLineID)>"));
    s.replace(ids, QStringLiteral("-#</\\1>"));
    static const QRegularExpression req(QStringLiteral("requestID=\"\\d+\""));
    s.replace(req, QStringLiteral("requestID=\"#\""));
    static const QRegularExpression uuid(
        QStringLiteral("<UUID>[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}</UUID>"));
    s.replace(uuid, QStringLiteral("<UUID>#</UUID>"));
    return s;
}
