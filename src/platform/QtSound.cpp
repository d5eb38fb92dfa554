#include "platform/QtSound.h"

#include <QApplication>
#include <QFile>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>
#include <QtEndian>

QtSound::QtSound() = default;

QtSound::~QtSound()
{
    // Deleting an effect waits for the sample loader; if any load is still
    // pending the effects are left to the end of the process instead.
    for (QSoundEffect* effect : std::as_const(m_effects)) {
        if (effect->status() == QSoundEffect::Loading) {
            return;
        }
    }
    qDeleteAll(m_effects);
}

bool QtSound::canOpen(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

bool QtSound::isPlayableWave(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 size = file.size();
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        return false;
    }
    bool format = false;
    qint64 pos = 12;
    while (pos + 8 <= size) {
        if (!file.seek(pos)) {
            return false;
        }
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) {
            return false;
        }
        const quint32 length = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const qint64 body = pos + 8;
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = file.read(16);
            if (length < 16 || fmt.size() < 16) {
                return false;
            }
            const quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
            const quint16 channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            const quint16 bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            format = (tag == 1 || tag == 3 || tag == 0xFFFE) && channels > 0 && rate > 0 && bits > 0;
            if (!format) {
                return false;
            }
        } else if (chunk.startsWith("data")) {
            return format && body + qint64(length) <= size;
        }
        // Chunks are padded to an even length.
        pos = body + qint64(length) + (length & 1u);
    }
    return false;
}

void QtSound::play(const QString& path)
{
    stop();
    if (!isPlayableWave(path)) {
        // What the system plays for a file that is no sound: the bell.
        beep();
        return;
    }
    QSoundEffect*& effect = m_effects[path];
    if (!effect) {
        effect = new QSoundEffect;
        effect->setSource(QUrl::fromLocalFile(path));
        effect->setLoopCount(1);
    }
    m_current = effect;
    effect->play();
}

void QtSound::stop()
{
    if (m_current) {
        m_current->stop();
        m_current = nullptr;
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
