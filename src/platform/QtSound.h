#pragma once

#include "platform/Sound.h"

#include <QString>
#include <QStringList>

#include <memory>

class WavePlayer;

// A WAVE file through Qt Multimedia, loaded with the first file played (see
// WavePlayer.h); with no audio device it only warns. Qt 6.4's sample loader
// never finishes a file that is shorter than its headers claim (or no WAVE at
// all), so a file is checked before Qt sees it.
class QtSound : public Sound
{
public:
    QtSound();
    ~QtSound() override;

    bool canOpen(const QString& path) override;
    /** Plays a PCM WAVE file once; anything else gives the bell instead. */
    void play(const QString& path) override;
    void stop() override;
    void beep() override;
    void sleep(int ms) override;

    /** RIFF WAVE with a format chunk before a data chunk that the file holds whole. */
    static bool isPlayableWave(const QString& path);
    /** Where the WAVE player module is looked for: beside the program, then where
     *  an installation puts it. */
    static QStringList playerPaths();
    /** Whether a first WAVE file has loaded the player module. */
    bool playerLoaded() const { return m_player != nullptr; }
    /** A WAVE file is still being read on Qt's loader thread. */
    bool loading() const;

private:
    WavePlayer* player();

    std::unique_ptr<WavePlayer> m_player;
    bool m_triedPlayer = false;
};
