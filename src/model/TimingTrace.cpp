/*
 * Appends one line per call to an attached list, giving the local time and the milliseconds since
 * the previous call ended, as counted by one lazily started timer.
 */
#include "model/TimingTrace.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTime>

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

}  // namespace

void TraceTime(const QString& text)
{
    const qint64 now = TickCount();
    if (gPreviousTick == 0)
        gPreviousTick = now;
    if (gTraceList)
        gTraceList->append(QLocale().toString(QTime::currentTime(), QLocale::LongFormat) + "("
                           + QString::number(now - gPreviousTick) + "):" + text);
    // Read again after the append, so the time spent formatting this line is not counted in the
    // next gap.
    gPreviousTick = TickCount();
}

void SetTraceList(QStringList* list)
{
    gTraceList = list;
}
