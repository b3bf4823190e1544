// Run-time helpers, clock: see rtl.h.
#include "model/rtl.h"
#include "model/rtl_internal.h"

#include <QDateTime>
#include <QUuid>

#include <chrono>
#include <limits>
#include <mutex>

namespace rtl {

using namespace detail;

namespace {
std::mutex g_clockMutex;
std::optional<TDate> g_pinned;

// Asking Qt for the local time reads the zone data on every call, so the
// offset from UTC is looked up at most once a second and the time itself
// comes from the system clock.
constexpr double kUnixEpoch = 25569.0;  // 1970-01-01 as a TDate
qint64 g_offsetCheckedAt = std::numeric_limits<qint64>::min();  // UTC seconds
qint64 g_offsetSeconds = 0;

TDate SystemNowLocked()
{
    using namespace std::chrono;
    const qint64 ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 sec = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (sec != g_offsetCheckedAt) {
        g_offsetSeconds = QDateTime::fromSecsSinceEpoch(sec).offsetFromUtc();
        g_offsetCheckedAt = sec;
    }
    return kUnixEpoch + double(ms + g_offsetSeconds * 1000) / double(kMsPerDay);
}
}  // namespace

TDate Now()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_pinned) return *g_pinned;
    return SystemNowLocked();
}

TDate Today() { return DateOf(Now()); }

int CurrentYear() { return YearOf(Now()); }

void SetClockForTests(std::optional<TDate> now)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_pinned = now;
}

uint32_t GetTickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QString NewGuidString() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

}  // namespace rtl
