#include "AppFixture.h"

#include "app/KeyboardAccess.h"
#include "files/ExtraFile.h"
#include "settings/ExtraSettingsDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QPushButton>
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
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<ExtraSettingsDialog*>(QApplication::activeModalWidget());
            if (dialog && !seen) {
                seen = true;
                edit(*dialog);
            }
        });
        poll.start();
        app->mnuTray()->findChild<QAction*>(QStringLiteral("mnuKAKUCHO"))->trigger();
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
    EXPECT_EQ(stored.hotKey, QString());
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

TEST_F(ExtraSettingsTest, OkWithABareLetterIsRefusedAndTheKeyInUseStays)
{
    ASSERT_TRUE(fakes.boxes.notified.empty());
    fakes.boxes.answers.push_back(1);
    bool stillOpen = false;
    openFromTheTray([&](ExtraSettingsDialog& d) {
        d.HotKey_EDIT->setKeySequence(QKeySequence(Qt::Key_A));
        d.b_OK->click();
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
    EXPECT_TRUE(app->keyboard().settings().pasteBack);
    ASSERT_EQ(fakes.boxes.notified.size(), 1u);
    EXPECT_TRUE(fakes.boxes.notified[0].text.startsWith(
        QStringLiteral("拡張設定ファイル（nurevo_EXTRA.ini）のホットキー「A」は使えないため、Ctrl+Alt+V を使います。")));
}

} // namespace
