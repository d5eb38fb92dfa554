/*
 * Covers the extra settings file, a short list of name=value lines for the hotkey, pasting and
 * folder sharing. Text is checked directly through the parser and formatter where no disk is
 * needed, and through load and save where the file's kind or owner matters. The common rule is
 * that a bad line or an unreadable file costs only the values it would have given, which fall back
 * to their defaults. A rejected hotkey and a file of foreign ownership are also reported to the
 * caller.
 */
#include "files/ExtraFile.h"

#include "files/TextFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ExtraFileTest, MissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const ExtraSettings s = extrafile::load(dir.filePath(extrafile::FileName));
    // The comparison covers the whole struct; the two lines after it pin down what the defaults
    // for hotkey and paste-back are.
    EXPECT_EQ(s, ExtraSettings());
    EXPECT_EQ(s.hotKey, QStringLiteral("Ctrl+Alt+V"));
    EXPECT_FALSE(s.pasteBack);
}

TEST(ExtraFileTest, WritesItsLinesAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(extrafile::FileName);
    // All three values differ from their defaults, so a line that was ignored on reading would
    // show up as a difference.
    ExtraSettings s;
    s.hotKey = QStringLiteral("Meta+F12");
    s.pasteBack = true;
    s.pasteKey = ExtraSettings::PasteKey::ShiftInsert;
    QString error;
    ASSERT_TRUE(extrafile::save(path, s, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the encoded bytes, which fixes the section line, the order of the entries and the
    // CR LF endings as well as the values.
    EXPECT_EQ(file.readAll(), textfile::encodeFile(QStringLiteral("[Nurevo拡張設定]\r\nHotKey=Meta+F12\r\nPasteBack=1\r\n"
                                                                  "PasteKey=ShiftInsert\r\n")));
    EXPECT_EQ(extrafile::load(path), s);
    // No hotkey at all is kept as such.
    s.hotKey.clear();
    ASSERT_TRUE(extrafile::save(path, s, &error));
    EXPECT_EQ(extrafile::load(path).hotKey, QString());
}

// The sharing options are written only when on, so the file of a folder one machine
// uses stays as it was; each reads back alone, and a damaged value keeps it off.
TEST(ExtraFileTest, TheSharingOptionsAreLinesOfTheirOwnOnlyWhenOn)
{
    struct Case
    {
        bool folder;
        bool history;
        const char* lines;
    };
    const Case cases[] = {
        {false, false, ""},
        {true, false, "SharedFolder=1\r\n"},
        {false, true, "SharedHistory=1\r\n"},
        {true, true, "SharedFolder=1\r\nSharedHistory=1\r\n"},
    };
    for (const Case& c : cases) {
        ExtraSettings s;
        s.sharedFolder = c.folder;
        s.sharedHistory = c.history;
        const QString text = extrafile::format(s);
        // Anchored at the end of the text, so the first case also proves that no sharing line
        // follows PasteKey.
        EXPECT_TRUE(text.endsWith(QStringLiteral("PasteKey=Auto\r\n") + QString::fromUtf8(c.lines))) << text.toStdString();
        EXPECT_EQ(extrafile::parse(text), s) << c.lines;
    }
    // Only 1 switches the option on, and spaces around the equals sign do not matter.
    EXPECT_FALSE(extrafile::parse(QStringLiteral("SharedHistory=yes\r\n")).sharedHistory);
    EXPECT_TRUE(extrafile::parse(QStringLiteral("SharedHistory = 1\r\n")).sharedHistory);
}

// A FIFO in the file's place is refused at once, as for the data files: start-up does not wait on it.
TEST(ExtraFileTest, AFifoInItsPlaceGivesTheDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(extrafile::FileName);
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and here
    // nobody does, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(extrafile::load(path), ExtraSettings());
}

TEST(ExtraFileTest, UnknownAndDamagedLinesKeepTheDefaults)
{
    // In order: no equals sign, a value that is not a number, an unknown paste key, an unknown
    // name and an empty name. The valid hotkey comes last, which shows that parsing goes on after
    // bad lines and trims spaces.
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
        // The second argument receives the rejected text as it was written, and stays empty when
        // the key is accepted, while the settings take the default.
        const ExtraSettings s = extrafile::parse(QStringLiteral("HotKey=") + QString::fromLatin1(c.key), &refused);
        EXPECT_EQ(s.hotKey, c.ok ? QString::fromLatin1(c.key) : ExtraSettings::defaultHotKey());
        EXPECT_EQ(refused, c.ok ? QString() : QString::fromLatin1(c.key));
    }
}

// The rule the data files have: a link of the user's own is followed; another user's
// file, or their link, is not read at all, and the caller is told so.
TEST(ExtraFileTest, AnotherUsersFileOrLinkIsNotRead)
{
    struct Case
    {
        const char* name;
        // Arranges the already saved target at the path to be loaded, by moving it there or
        // linking to it, and then changes the owner where the case asks for it.
        std::function<void(const QString& path, const QString& target)> plant;
        // Giving a file to another user takes root, so these cases are passed over in an ordinary
        // run.
        bool needsRoot;
        bool read;
    };
    auto link = [](const QString& path, const QString& target) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    };
    const Case cases[] = {
        {"the user's own file", [](const QString& path, const QString& target) {
             ASSERT_TRUE(QFile::rename(target, path));
         }, false, true},
        {"the user's own link", link, false, true},
        {"another user's file", [](const QString& path, const QString& target) {
             ASSERT_TRUE(QFile::rename(target, path));
             // 65534 is simply an owner other than the one running the test.
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
         }, true, false},
        {"another user's link", [link](const QString& path, const QString& target) {
             link(path, target);
             // lchown changes the link itself; chown would follow it and change the target, which
             // is the next case.
             ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
         }, true, false},
        {"a link to another user's file", [link](const QString& path, const QString& target) {
             link(path, target);
             ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
         }, true, false},
    };
    // Differs from the defaults, so a file that was read can be told from one that was refused.
    ExtraSettings planted;
    planted.hotKey = QStringLiteral("Meta+F12");
    planted.pasteBack = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(extrafile::FileName);
        const QString target = dir.filePath(QStringLiteral("elsewhere.ini"));
        QString error;
        ASSERT_TRUE(extrafile::save(target, planted, &error)) << error.toStdString();
        c.plant(path, target);
        // Starts as the opposite of the expected answer, so the load must set the flag in both
        // outcomes and cannot pass by leaving it untouched.
        bool refused = c.read;
        EXPECT_EQ(extrafile::load(path, nullptr, &refused), c.read ? planted : ExtraSettings());
        EXPECT_EQ(refused, !c.read);
    }
}

} // namespace
