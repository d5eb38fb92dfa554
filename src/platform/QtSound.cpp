/*
 * Plays a WAVE file through a player module that is looked up when the first playable file comes,
 * and falls back to the bell when a file fails the check or no module loads. play() stops the
 * previous sound, walks the file's chunks, then hands the path to the player. stop() and loading()
 * use a player that is already there and do not load one.
 */
#include "platform/QtSound.h"

#include "platform/WavePlayer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLoggingCategory>
#include <QThread>
#include <QtEndian>

Q_LOGGING_CATEGORY(lcSound, "nurevo.sound")

QtSound::QtSound() = default;

QtSound::~QtSound() = default;

QStringList QtSound::playerPaths()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    return {bin.filePath(QStringLiteral("nurevo-wave.so")),
            QDir::cleanPath(bin.filePath(QStringLiteral(NUREVO_MODULE_DIR "/nurevo-wave.so")))};
}

WavePlayer* QtSound::player()
{
    // One search for the whole run: after a failure this returns null without looking or warning
    // again.
    if (m_triedPlayer) {
        return m_player.get();
    }
    m_triedPlayer = true;
    for (const QString& path : playerPaths()) {
        if (!QFile::exists(path)) {
            continue;
        }
        // Never unloaded: effects still loading are left to the end of the process.
        QLibrary module(path);
        // resolve() loads the library itself; a file that will not load or lacks the symbol gives
        // null, and the next path is tried.
        auto create = reinterpret_cast<CreateWavePlayer>(module.resolve(CreateWavePlayerName));
        if (create) {
            m_player.reset(create());
            return m_player.get();
        }
        qCWarning(lcSound) << "cannot load the WAVE player" << path << module.errorString();
    }
    qCWarning(lcSound) << "no WAVE player module found in" << playerPaths();
    return nullptr;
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
        // Kept in 64 bits, so that adding a length near 4 GiB cannot wrap and pass the size check.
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
            // The first data chunk decides. With a 16-byte format chunk at 12, the data chunk
            // starts at 36 and its body at 44, so a length of 1000 needs a file of at least 1044
            // bytes.
            return format && body + qint64(length) <= size;
        }
        // Chunks are padded to an even length.
        pos = body + qint64(length) + (length & 1u);
    }
    return false;
}

void QtSound::play(const QString& path)
{
    // Comes before the check, so a file that only gives the bell still silences the previous
    // sound.
    stop();
    if (!isPlayableWave(path)) {
        // What the system plays for a file that is no sound: the bell.
        beep();
        return;
    }
    if (WavePlayer* p = player()) {
        p->play(path);
    } else {
        beep();
    }
}

void QtSound::stop()
{
    if (m_player) {
        m_player->stop();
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

bool QtSound::loading() const
{
    return m_player && m_player->loading();
}
