// Runs an independent reader (ofxdump, python3 with ofxparse) on a file we
// wrote: its merged output, and its exit code (-1 when it did not end
// normally within a minute).
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

inline QString RunProgram(const QString& program, const QStringList& args, int& code)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        code = -1;
        return {};
    }
    code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}
