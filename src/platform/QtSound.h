#pragma once

#include "platform/Sound.h"

#include <memory>

class QSoundEffect;

// A WAVE file through Qt Multimedia; with no audio device it only warns.
class QtSound : public Sound
{
public:
    QtSound();
    ~QtSound() override;

    bool canOpen(const QString& path) override;
    void play(const QString& path) override;
    void stop() override;
    void beep() override;
    void sleep(int ms) override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
};
