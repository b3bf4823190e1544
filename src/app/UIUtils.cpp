#include "app/UIUtils.h"

#include "app/UIServices.h"

#include <QDateTime>
#include <QLocale>
#include <QElapsedTimer>

QString& MesBoxTitle()
{
    static QString title;
    return title;
}

int MesBox(const QString& text, int flags)
{
    return UIServices().MessageBox(text, (flags & 4) != 0);
}

bool AskYesNo(const QString& text)
{
    return MesBox(text, 36) == mrYes;
}

void TFNCUI::OpenFile(const QString& fileName)
{
    if (!UIServices().OpenExternal(fileName, false))
        MesBox(QStringLiteral("The desktop could not open ") + fileName + u'.', 64);
}

void OpenURL(const QString& url)
{
    if (!UIServices().OpenExternal(url, true))
        MesBox(QStringLiteral("The desktop could not open the address ") + url + u'.', 64);
}

namespace {
qint64 gPreviousTick = 0;
QStringList* gTraceList = nullptr;

qint64 TickCount()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Never 0, which means "no previous call".
    return timer.elapsed() + 1;
}
} // namespace

void TraceTime(const QString& text)
{
    const qint64 now = TickCount();
    if (gPreviousTick == 0)
        gPreviousTick = now;
    if (gTraceList)
        gTraceList->append(QLocale().toString(QTime::currentTime(), QLocale::LongFormat) + "("
                           + QString::number(now - gPreviousTick) + "):" + text);
    gPreviousTick = TickCount();
}

void SetTraceList(QStringList* list)
{
    gTraceList = list;
}
