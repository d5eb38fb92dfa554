#pragma once

#include <QDateTime>

// Time is an input: date texts, the alarm and the uptime take it from here.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    /** Milliseconds since the system started, as an unsigned 32-bit number. */
    virtual quint32 tickCount() const = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    quint32 tickCount() const override;
};
