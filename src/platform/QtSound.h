#pragma once

#include "platform/Sound.h"

#include <QHash>
#include <QString>

class QSoundEffect;

// A WAVE file through Qt Multimedia; with no audio device it only warns.
//
// Qt 6.4's sample loader never finishes a file that is shorter than its
// headers claim (or no WAVE at all), and from then on changing an effect's
// source or deleting an effect waits for that loader for ever. So a file is
// checked before Qt sees it, and each file keeps its own effect for the run:
// no source is ever changed and nothing is released while a load may hang.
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

private:
    QHash<QString, QSoundEffect*> m_effects;
    QSoundEffect* m_current = nullptr;
};
