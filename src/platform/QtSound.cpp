#include "platform/QtSound.h"

#include <QApplication>
#include <QFile>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

QtSound::QtSound() = default;
QtSound::~QtSound() = default;

bool QtSound::canOpen(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

void QtSound::play(const QString& path)
{
    if (!m_effect) {
        m_effect = std::make_unique<QSoundEffect>();
    }
    m_effect->stop();
    m_effect->setSource(QUrl::fromLocalFile(path));
    m_effect->setLoopCount(1);
    m_effect->play();
}

void QtSound::stop()
{
    if (m_effect) {
        m_effect->stop();
    }
}

void QtSound::beep()
{
    QApplication::beep();
}

void QtSound::sleep(int ms)
{
    QThread::msleep(ulong(ms));
}
