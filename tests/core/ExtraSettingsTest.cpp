/*
 * Drives the 拡張設定 dialog from the tray menu of a started program and checks what OK and Cancel
 * leave behind. The tests hand an edit function to openFromTheTray, which runs it inside the
 * dialog's modal loop, so the edit must close the dialog itself. The results are then read from
 * the options file, the running keyboard settings or an autostart entry. The login tests redirect
 * the configuration folder before the program starts. The last test writes the options file first
 * and so calls StartUp in its own body.
 */
#include "AppFixture.h"

#include "app/KeyboardAccess.h"
#include "files/ExtraFile.h"
#include "settings/ExtraSettingsDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

class ExtraSettingsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app->StartUp();
    }

    // 拡張設定 from the tray menu; `edit` works on the dialog while it is open.
    void openFromTheTray(const std::function<void(ExtraSettingsDialog&)>& edit)
    {
        bool seen = false;
        // trigger() below returns only once the dialog has closed, so the dialog has to be reached
        // from a timer that runs in its event loop. The captures by reference hold because the
        // timer dies with this function.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<ExtraSettingsDialog*>(QApplication::activeModalWidget());
            if (dialog && !seen) {
                // Set before edit runs: the timer goes on ticking, and a tick during edit must not
                // start the edit a second time.
                seen = true;
                edit(*dialog);
            }
        });
        poll.start();
        app->mnuTray()->findChild<QAction*>(QStringLiteral("mnuKAKUCHO"))->trigger();
        // False when no dialog of that type came up, in which case none of the edit's checks ran.
        EXPECT_TRUE(seen);
    }
};

TEST_F(ExtraSettingsTest, OkStoresTheOptionsBesideTheThreeFiles)
{
    EXPECT_FALSE(QFile::exists(extrafile::FileName));
    openFromTheTray([](ExtraSettingsDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("拡張設定"));
        EXPECT_EQ(d.HotKey_EDIT->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
        EXPECT_FALSE(d.PasteBack_CHK->isChecked());
        d.PasteBack_CHK->setChecked(true);
        d.PasteKey_CMB->setCurrentIndex(2);
        d.b_NO_HOTKEY->click();
        d.b_OK->click();
    });
    const ExtraSettings stored = extrafile::load(extrafile::FileName);
    EXPECT_TRUE(stored.pasteBack);
    EXPECT_EQ(stored.pasteKey, ExtraSettings::PasteKey::ShiftInsert);
    // Without a hotkey the stored text is empty, which differs from the default Ctrl+Alt+V.
    EXPECT_EQ(stored.hotKey, QString());
    // The running program took the same options over at OK, with no restart.
    EXPECT_EQ(app->keyboard().settings(), stored);
    // The three files of a run are written at its end, not here.
    EXPECT_FALSE(QFile::exists(QStringLiteral("nurevo_SET.ini")));
}

TEST_F(ExtraSettingsTest, CancelKeepsWhatWasThere)
{
    openFromTheTray([](ExtraSettingsDialog& d) {
        d.PasteBack_CHK->setChecked(true);
        d.b_CANCEL->click();
    });
    EXPECT_FALSE(QFile::exists(extrafile::FileName));
    EXPECT_FALSE(app->keyboard().settings().pasteBack);
}

// The sharing boxes choose the history file, which a run keeps: the dialog says so
// while a box differs from what this run uses, and only then.
TEST_F(ExtraSettingsTest, AChangedSharingBoxSaysItActsAtTheNextStart)
{
    openFromTheTray([](ExtraSettingsDialog& d) {
        EXPECT_TRUE(d.l_SHARED_NOTE->isHidden());
        d.Shared_CHK->setChecked(true);
        EXPECT_FALSE(d.l_SHARED_NOTE->isHidden());
        EXPECT_EQ(d.l_SHARED_NOTE->text(), QStringLiteral("共有の設定は、次に起動したときから有効になります。"));
        d.Shared_CHK->setChecked(false);
        EXPECT_TRUE(d.l_SHARED_NOTE->isHidden());
        // The second box alone brings the note back, after the first was returned to its starting
        // state.
        d.SharedHistory_CHK->setChecked(true);
        EXPECT_FALSE(d.l_SHARED_NOTE->isHidden());
        d.b_OK->click();
    });
    // Opened again in the same run: the box is as stored, and the run still shares nothing.
    openFromTheTray([](ExtraSettingsDialog& d) {
        EXPECT_TRUE(d.SharedHistory_CHK->isChecked());
        EXPECT_FALSE(d.l_SHARED_NOTE->isHidden());
        d.b_CANCEL->click();
    });
}

// ログイン時に起動: the user's autostart entry, in a configuration folder of the test's own.
class LoginStartTest : public ExtraSettingsTest
{
protected:
    QTemporaryDir config;
    QByteArray oldConfig;
    QString entry() const { return config.filePath(QStringLiteral("autostart/" NUREVO_APPID ".desktop")); }

    void SetUp() override
    {
        // Kept for TearDown. A null value means the variable was not set, an empty one that it was
        // set to nothing.
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        // The variable must name the temporary folder before the base SetUp starts the program, or
        // the user's own autostart folder could be read and written.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        ExtraSettingsTest::SetUp();
    }
    void TearDown() override
    {
        // The base tear-down comes first, while the variable still points at the temporary folder.
        ExtraSettingsTest::TearDown();
        if (oldConfig.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", oldConfig);
        }
    }
};

TEST_F(LoginStartTest, OffByDefaultOkAddsTheEntryAndTheNextOpeningShowsIt)
{
    openFromTheTray([](ExtraSettingsDialog& d) {
        EXPECT_EQ(d.LoginStart_CHK->text(), QStringLiteral("ログイン時に起動"));
        EXPECT_FALSE(d.LoginStart_CHK->isChecked());
        d.LoginStart_CHK->setChecked(true);
        d.b_OK->click();
    });
    QFile f(entry());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The newlines on both sides pin the whole line, so a command with an argument such as --popup
    // would fail here.
    EXPECT_TRUE(f.readAll().contains("\nExec=nurevo-session\n"));

    openFromTheTray([](ExtraSettingsDialog& d) {
        EXPECT_TRUE(d.LoginStart_CHK->isChecked());
        d.LoginStart_CHK->setChecked(false);
        d.b_OK->click();
    });
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(LoginStartTest, CancelLeavesTheEntryAsItWas)
{
    openFromTheTray([](ExtraSettingsDialog& d) {
        d.LoginStart_CHK->setChecked(true);
        d.b_CANCEL->click();
    });
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(LoginStartTest, AnEntryMadeElsewhereShowsAsOnAndStaysOnOk)
{
    // The new configuration folder has no autostart folder yet, and QFile::open creates no
    // folders.
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("autostart"))));
    {
        // The end of the block closes and flushes the file before the dialog looks at the entry.
        QFile f(entry());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The --popup argument marks this entry as foreign: the one the dialog writes has none, so
        // a rewrite on OK would show in the last check.
        f.write("[Desktop Entry]\nType=Application\nExec=nurevo-session --popup\n");
    }
    openFromTheTray([](ExtraSettingsDialog& d) {
        EXPECT_TRUE(d.LoginStart_CHK->isChecked());
        d.b_OK->click();
    });
    QFile f(entry());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Exec=nurevo-session --popup")) << "an unchanged box rewrites nothing";
}

TEST_F(ExtraSettingsTest, OkWithABareLetterIsRefusedAndTheKeyInUseStays)
{
    ASSERT_TRUE(fakes.boxes.notified.empty());
    // Queued before the click, because the refusal shows its box while b_OK's click is still
    // running.
    fakes.boxes.answers.push_back(1);
    bool stillOpen = false;
    openFromTheTray([&](ExtraSettingsDialog& d) {
        d.HotKey_EDIT->setKeySequence(QKeySequence(Qt::Key_A));
        d.b_OK->click();
        // Read before Cancel, which closes the dialog in either case.
        stillOpen = d.isVisible();
        d.b_CANCEL->click();
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(fakes.boxes.shown.size(), 1u);
    EXPECT_TRUE(fakes.boxes.shown[0].text.startsWith(QStringLiteral("このキー（A）はホットキーにできません。")));
    EXPECT_EQ(app->keyboard().settings().hotKey, ExtraSettings::defaultHotKey());
    EXPECT_FALSE(QFile::exists(extrafile::FileName));
}

// A file that names a bare letter: the default key, and word of it once.
class ExtraFileHotkeyTest : public AppFixture
{
};

TEST_F(ExtraFileHotkeyTest, ABareLetterInTheFileIsRefusedWithAMessage)
{
    QFile file(extrafile::FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("HotKey=A\r\nPasteBack=1\r\n");
    file.close();
    app->StartUp();
    EXPECT_EQ(app->keyboard().settings().hotKey, ExtraSettings::defaultHotKey());
    // Only the bad key is replaced; the other option in the file still counts.
    EXPECT_TRUE(app->keyboard().settings().pasteBack);
    ASSERT_EQ(fakes.boxes.notified.size(), 1u);
    EXPECT_TRUE(fakes.boxes.notified[0].text.startsWith(
        QStringLiteral("拡張設定ファイル（nurevo_EXTRA.ini）のホットキー「A」は使えないため、Ctrl+Alt+V を使います。")));
}

} // namespace
