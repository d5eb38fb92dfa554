#pragma once

#include <QString>

// The alarm's sound: a WAVE file played once, asynchronously, or the bell.
class Sound
{
public:
    virtual ~Sound() = default;
    /** Whether the file can be opened for reading. */
    virtual bool canOpen(const QString& path) = 0;
    /** Starts playing the file once and returns at once. */
    virtual void play(const QString& path) = 0;
    /** Stops what play() started. */
    virtual void stop() = 0;
    virtual void beep() = 0;
    /** Waits ms milliseconds without running events. */
    virtual void sleep(int ms) = 0;
};
