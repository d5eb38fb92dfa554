#pragma once

#include <QString>

// Plays WAVE files through Qt Multimedia. It lives in a module of its own
// (nurevo-wave.so), loaded when a WAVE file is first played, so that the sound
// libraries it maps (PulseAudio, sndfile and its codecs) cost a run that never
// plays one nothing.
class WavePlayer
{
public:
    virtual ~WavePlayer() = default;
    /** Starts playing a checked, playable WAVE file once and returns at once. */
    virtual void play(const QString& path) = 0;
    /** Stops what play() started. */
    virtual void stop() = 0;
    /** A file is still being read by Qt's sample loader, on a thread of its own. */
    virtual bool loading() const = 0;
};

// The module's one entry point: a new player, owned by the caller.
using CreateWavePlayer = WavePlayer* (*)();
inline constexpr char CreateWavePlayerName[] = "nurevoCreateWavePlayer";
