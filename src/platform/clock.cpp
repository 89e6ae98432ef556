/*
 * Reads the system's wall clock, which may jump when adjusted.
 */
#include "platform/clock.h"

#include <chrono>

qint64 SystemClock::nowEpochMicros() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
