#include "files/ExtraFile.h"

#include "files/TextFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(ExtraFileTest, MissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const ExtraSettings s = extrafile::load(dir.filePath(extrafile::FileName));
    EXPECT_EQ(s, ExtraSettings());
    EXPECT_EQ(s.hotKey, QStringLiteral("Ctrl+Alt+V"));
    EXPECT_FALSE(s.pasteBack);
}

TEST(ExtraFileTest, WritesItsLinesAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(extrafile::FileName);
    ExtraSettings s;
    s.hotKey = QStringLiteral("Meta+F12");
    s.pasteBack = true;
    s.pasteKey = ExtraSettings::PasteKey::ShiftInsert;
    QString error;
    ASSERT_TRUE(extrafile::save(path, s, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), textfile::encodeFile(QStringLiteral("[Nurevo拡張設定]\r\nHotKey=Meta+F12\r\nPasteBack=1\r\n"
                                                                  "PasteKey=ShiftInsert\r\n")));
    EXPECT_EQ(extrafile::load(path), s);
    // No hotkey at all is kept as such.
    s.hotKey.clear();
    ASSERT_TRUE(extrafile::save(path, s, &error));
    EXPECT_EQ(extrafile::load(path).hotKey, QString());
}

// A FIFO in the file's place is refused at once, as for the data files: start-up does not wait on it.
TEST(ExtraFileTest, AFifoInItsPlaceGivesTheDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(extrafile::FileName);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(extrafile::load(path), ExtraSettings());
}

TEST(ExtraFileTest, UnknownAndDamagedLinesKeepTheDefaults)
{
    const ExtraSettings s = extrafile::parse(QStringLiteral("garbage\r\nPasteBack=yes\r\nPasteKey=F13\r\n"
                                                            "Later=1\r\n=x\r\nHotKey = Ctrl+Shift+Space \r\n"));
    EXPECT_EQ(s.hotKey, QStringLiteral("Ctrl+Shift+Space"));
    EXPECT_FALSE(s.pasteBack);
    EXPECT_EQ(s.pasteKey, ExtraSettings::PasteKey::Auto);
}

// Only a key no program types with may reach Nurevo from every program.
TEST(ExtraFileTest, AKeyThatTypesIsNoHotkey)
{
    struct Case
    {
        const char* key;
        bool ok;
    } const cases[] = {
        {"Ctrl+Alt+V", true}, {"Meta+F12", true}, {"Alt+1", true},   {"Ctrl+Shift+Space", true}, {"F9", true},
        {"Shift+F5", true},   {"", true},         {"A", false},      {"Shift+A", false},         {"1", false},
        {"Space", false},     {"Shift+Ins", false}, {"Return", false}, {"Ctrl+A, B", false},     {"Ctrl", false},
        {"Nonsense+Q", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ExtraSettings::canBeHotKey(QString::fromLatin1(c.key)), c.ok);
        QString refused;
        const ExtraSettings s = extrafile::parse(QStringLiteral("HotKey=") + QString::fromLatin1(c.key), &refused);
        EXPECT_EQ(s.hotKey, c.ok ? QString::fromLatin1(c.key) : ExtraSettings::defaultHotKey());
        EXPECT_EQ(refused, c.ok ? QString() : QString::fromLatin1(c.key));
    }
}

} // namespace
