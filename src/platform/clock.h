#pragma once

#include <QtGlobal>

// The current instant, in microseconds since the Unix epoch.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowEpochMicros() const = 0;
};

class SystemClock final : public Clock
{
public:
    qint64 nowEpochMicros() const override;
};
