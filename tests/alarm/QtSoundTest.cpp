#include "platform/QtSound.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A short silent PCM WAVE file.
void writeSilentWave(const QString& path)
{
    const quint32 samples = 800;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (quint32 i = 0; i < samples; ++i) {
        out << qint16(0);
    }
}

TEST(QtSound, OnlyAWholeWaveCountsAsPlayable)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("Bell.wav"));
    writeSilentWave(wav);
    EXPECT_TRUE(QtSound::isPlayableWave(wav));
    QFile whole(wav);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.wav"));
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.left(bytes.size() - 10));
    f.close();
    EXPECT_FALSE(QtSound::isPlayableWave(cut));
    EXPECT_FALSE(QtSound::isPlayableWave(dir.filePath(QStringLiteral("none.wav"))));
}

TEST(QtSound, OpensOnlyReadableFiles)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("Bell.wav"));
    writeSilentWave(wav);
    QtSound sound;
    EXPECT_TRUE(sound.canOpen(wav));
    EXPECT_FALSE(sound.canOpen(QString()));
    EXPECT_FALSE(sound.canOpen(dir.filePath(QStringLiteral("bell.wav"))));
}

// Whatever the machine's audio (here often none), playing, playing again,
// stopping and a file that is no sound return at once and never crash.
TEST(QtSound, PlaysAndStopsWithOrWithoutAnAudioDevice)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("Bell.wav"));
    writeSilentWave(wav);
    const QString text = dir.filePath(QStringLiteral("note.wav"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a sound");
    }
    QtSound sound;
    sound.stop();
    EXPECT_FALSE(sound.playerLoaded());
    sound.play(wav);
    // The first WAVE loads the player module, found beside the program.
    EXPECT_TRUE(sound.playerLoaded());
    QCoreApplication::processEvents();
    sound.play(wav);
    QCoreApplication::processEvents();
    sound.stop();
    sound.play(text);
    QCoreApplication::processEvents();
    sound.stop();
    sound.play(wav);
    sound.play(dir.filePath(QStringLiteral("Other.wav")));
    // Qt's loader thread must be done before the application goes: a load still
    // running while Qt's statics are torn down reads freed memory.
    QElapsedTimer waited;
    waited.start();
    while (sound.loading() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(sound.loading());
}

} // namespace
