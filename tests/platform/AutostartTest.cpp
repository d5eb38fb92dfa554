/*
 * Runs the autostart switch against a temporary folder and checks the files it leaves behind.
 * Turning it on writes the entry under the current name, turning it off removes that entry, and
 * both also remove an entry of the program's own under the former name. The state is read from the
 * files themselves, so the tests prepare files or links, call setOn and look at the folder again.
 * The last tests cover how the command is quoted inside the entry.
 */
#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The autostart folder is not created here: setOn has to make it, and tests that place files in it
// first call mkpath themselves.
class AutostartTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString entryPath() const { return dir.filePath(QStringLiteral("autostart/" NUREVO_APPID ".desktop")); }
    QString formerPath() const { return dir.filePath(QStringLiteral("autostart/nurevo.desktop")); }
    // Has to stay below dir, because entryPath() uses it while this member is being built.
    Autostart autostart{entryPath(), QStringLiteral("/usr/bin/nurevo-session")};

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened from looking like an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
};

TEST_F(AutostartTest, IsOffUntilTurnedOnAndOffAgainAfter)
{
    EXPECT_FALSE(autostart.isOn());
    ASSERT_TRUE(autostart.setOn(true));
    EXPECT_TRUE(autostart.isOn());
    const QByteArray text = read(entryPath());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The line breaks on both sides pin the whole line, so nothing may stand before or after the
    // command.
    EXPECT_TRUE(text.contains("\nExec=/usr/bin/nurevo-session\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(entryPath()).constData(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits, so the mode must be
    // exactly 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Only the entry: the file it was written as is gone.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("autostart"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(NUREVO_APPID ".desktop")});

    ASSERT_TRUE(autostart.setOn(false));
    EXPECT_FALSE(autostart.isOn());
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_TRUE(autostart.setOn(false)) << "nothing to remove is no failure";
}

TEST_F(AutostartTest, ReplacesALinkInsteadOfWritingThroughIt)
{
    const QString elsewhere = dir.filePath(QStringLiteral("someone-elses.desktop"));
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept\n");
    }
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("autostart"))));
    ASSERT_TRUE(QFile::link(elsewhere, entryPath()));
    // The target holds only "kept", with no Exec line: under the current name it is enough that
    // the entry exists, while under the former name the content decides.
    EXPECT_TRUE(autostart.isOn()) << "a link to an entry is an entry";

    ASSERT_TRUE(autostart.setOn(true));
    EXPECT_EQ(read(elsewhere), QByteArray("kept\n"));
    EXPECT_FALSE(QFileInfo(entryPath()).isSymLink());
    EXPECT_TRUE(read(entryPath()).contains("Exec="));

    // Turned off, a link goes and what it pointed at stays.
    ASSERT_TRUE(QFile::remove(entryPath()));
    // QFile::link does not replace an existing file, which is why the written entry was removed
    // first.
    ASSERT_TRUE(QFile::link(elsewhere, entryPath()));
    ASSERT_TRUE(autostart.setOn(false));
    EXPECT_FALSE(QFileInfo(entryPath()).isSymLink());
    EXPECT_EQ(read(elsewhere), QByteArray("kept\n"));
}

TEST_F(AutostartTest, ALinkToNothingIsNoEntryAndGoesWhenTurnedOff)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("autostart"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.desktop")), entryPath()));
    EXPECT_FALSE(autostart.isOn());
    ASSERT_TRUE(autostart.setOn(false));
    // An existence check follows the link and would say "gone" even if the link were still there,
    // so the link itself is tested.
    EXPECT_FALSE(QFileInfo(entryPath()).isSymLink());
}

TEST_F(AutostartTest, AFailureIsReportedWithItsReason)
{
    // Where the folder should be, a file.
    {
        // A plain file with the folder's name makes it impossible to create the folder, so the
        // entry cannot be written.
        QFile f(dir.filePath(QStringLiteral("autostart")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString error;
    EXPECT_FALSE(autostart.setOn(true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(autostart.isOn());
}

TEST(AutostartName, IsTheDesktopIdBesideTheFormerName)
{
    const QString path = Autostart::userEntryPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/autostart/" NUREVO_APPID ".desktop"))) << path.toStdString();
    EXPECT_EQ(Autostart::formerEntryPath(path), QFileInfo(path).absolutePath() + QStringLiteral("/nurevo.desktop"));
    // A path that already has the former name has no former entry beside it, so the result is
    // empty.
    EXPECT_EQ(Autostart::formerEntryPath(QStringLiteral("/a/nurevo.desktop")), QString());
}

// Entries under the former name: what earlier versions of the check box wrote and
// the copy of the installed entry are ours, and go so that the login starts one
// copy; anybody else's entry of that name stays.
TEST_F(AutostartTest, AnEntryOfOursUnderTheFormerNameCountsAndGoesEitherWay)
{
    // Builds the text that would be written for a command; only entry() is called, so nothing is
    // created at "/x".
    const auto written = [](const char* command) {
        return Autostart(QStringLiteral("/x"), QString::fromUtf8(command)).entry();
    };
    // An entry is ours when the program in the Exec line of its [Desktop Entry] group is named
    // exactly nurevo-session. Folder, quoting, arguments and blanks around the equals sign make no
    // difference.
    const struct
    {
        const char* what;
        QByteArray text;
        bool ours;
    } cases[] = {
        {"written for the installed program", written("/usr/bin/nurevo-session"), true},
        {"written for a path with a space and a $", written("/home/a b/$x/nurevo-session"), true},
        {"written for a path with quotes", written("/opt/\"q\"/nurevo-session"), true},
        {"the installed entry copied", "[Desktop Entry]\nType=Application\nExec=nurevo-session\n", true},
        {"with arguments and spaces around =", "[Desktop Entry]\nExec = nurevo-session --x\n", true},
        {"another program's", "[Desktop Entry]\nType=Application\nExec=copyq\n", false},
        {"a program merely named like it", "[Desktop Entry]\nExec=/usr/bin/nurevo-session-old\n", false},
        {"Exec in another group", "[Desktop Entry]\nExec=copyq\n[Desktop Action x]\nExec=nurevo-session\n", false},
    };
    for (const auto& c : cases) {
        for (const bool turnOn : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (turnOn ? ", turned on" : ", turned off"));
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("autostart"))));
            // The round that turned it on leaves the current entry behind, and with it isOn would
            // be true whatever the former entry holds.
            QFile::remove(entryPath());
            {
                // The inner block closes the file, so its text is on disk before isOn reads it.
                QFile f(formerPath());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(c.text);
            }
            EXPECT_EQ(autostart.isOn(), c.ours);
            ASSERT_TRUE(autostart.setOn(turnOn));
            // Ours goes whether the switch is turned on or off; a foreign entry stays in both
            // cases.
            EXPECT_EQ(QFileInfo::exists(formerPath()), !c.ours);
            EXPECT_EQ(QFileInfo::exists(entryPath()), turnOn);
            EXPECT_EQ(autostart.isOn(), turnOn);
            if (!c.ours) {
                EXPECT_EQ(read(formerPath()), c.text) << "left as it was";
            }
        }
    }
}

TEST_F(AutostartTest, TurnedOffWithBothNamesThereBothGo)
{
    // Turning on comes first because it would remove a former entry that was already there.
    ASSERT_TRUE(autostart.setOn(true));
    {
        QFile f(formerPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(autostart.entry());
    }
    ASSERT_TRUE(autostart.setOn(false));
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_FALSE(QFileInfo::exists(formerPath()));
    EXPECT_FALSE(autostart.isOn());
}

TEST_F(AutostartTest, ALinkUnderTheFormerNameGoesAndWhatItPointedAtStays)
{
    const QString installed = dir.filePath(QStringLiteral("installed.desktop"));
    {
        QFile f(installed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nExec=nurevo-session\n");
    }
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("autostart"))));
    ASSERT_TRUE(QFile::link(installed, formerPath()));
    // The content is read through the link, so the target's Exec line makes the link count as
    // ours; removal then acts on the link alone.
    EXPECT_TRUE(autostart.isOn());
    ASSERT_TRUE(autostart.setOn(false));
    EXPECT_FALSE(QFileInfo(formerPath()).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(installed));
    EXPECT_FALSE(autostart.isOn());
}

TEST(AutostartExec, QuotesTheCommandAsTheEntryFormatAsks)
{
    // A blank, a quote or a dollar sign puts the word in quotes. A percent sign is only doubled,
    // since a single one starts a field code. A line break cannot be written at all and gives an
    // empty word.
    const struct
    {
        const char* program;
        const char* word;
    } cases[] = {
        {"nurevo-session", "nurevo-session"},
        {"/usr/bin/nurevo-session", "/usr/bin/nurevo-session"},
        {"/home/a b/nurevo-session", "\"/home/a b/nurevo-session\""},
        // Inside quotes $ is escaped, and the backslash is escaped again as a string.
        {"/opt/$x/nurevo-session", "\"/opt/\\\\$x/nurevo-session\""},
        {"/opt/100%/nurevo-session", "/opt/100%%/nurevo-session"},
        {"/opt/\"q\"/nurevo-session", "\"/opt/\\\\\"q\\\\\"/nurevo-session\""},
        {"/opt/a\nb/nurevo-session", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Autostart::execWord(QString::fromUtf8(c.program)), QString::fromUtf8(c.word)) << c.program;
    }
    // When the program's path cannot be written, the entry falls back to the bare command name, so
    // it still has a usable Exec line.
    EXPECT_TRUE(Autostart(QStringLiteral("/x"), QStringLiteral("/opt/a\nb/nurevo-session")).entry().contains(
        "\nExec=nurevo-session\n"));
}

} // namespace
