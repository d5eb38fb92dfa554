/*
 * Checks the tray's menu and the mouse presses on the tray against a started program with a fake
 * tray. Menu entries are found by object name and triggered directly; presses are signals of the
 * fake tray. A left press shows the main window and applies the on-top setting, the menu's open
 * entry shows it without touching that state, and a right press opens only the menu. The last test
 * takes SetTopMost by itself.
 */
#include "app/App.h"

#include "AppFixture.h"
#include "Fakes.h"
#include "palette/MainWindow.h"
#include "widgets/TopMost.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace {

class TrayMenuTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app->StartUp();
    }
    MainWindow* main() { return app->F_main(); }
    bool onTop() { return main()->property("nurevoTopMost").toBool(); }
    // Null when no entry has that name; EntriesCaptionsAndOrder pins the names.
    QAction* entry(const char* name) { return app->mnuTray()->findChild<QAction*>(QString::fromLatin1(name)); }
};

TEST_F(TrayMenuTest, EntriesCaptionsAndOrder)
{
    struct Row
    {
        const char* name;
        QString caption; // empty for a separator
    };
    const Row rows[] = {
        {"mnuOPEN", QStringLiteral("開く  （&Q)")},
        {"mnuITIRAN", QStringLiteral("過去の履歴を表示(&R)")},
        {"mnuLINE3", QString()},
        {"mnuEND", QStringLiteral("常駐解除 (&Z)")},
        {"mnuSET", QStringLiteral("設定　(&W)")},
        // Beside its kin 設定, never next to 常駐解除.
        {"mnuKAKUCHO", QStringLiteral("拡張設定(&K)")},
        {"mnuLINE1", QString()},
        {"mnuNo_SAVE_END", QStringLiteral("変更を保存せず常駐解除")},
        {"mnuLINE2", QString()},
        {"mnuVER", QStringLiteral("本ﾌﾟﾛｸﾞﾗﾑについて")},
    };
    const QList<QAction*> actions = app->mnuTray()->actions();
    // Stops here on a different count, as the loop indexes rows by the menu's size.
    ASSERT_EQ(actions.size(), int(std::size(rows)));
    for (int i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(actions[i]->objectName(), QString::fromLatin1(rows[i].name));
        EXPECT_EQ(actions[i]->isSeparator(), rows[i].caption.isEmpty());
        if (!rows[i].caption.isEmpty()) {
            EXPECT_EQ(actions[i]->text(), rows[i].caption);
        }
    }
    EXPECT_EQ(app->mnuTray()->title(), QStringLiteral("タスクトレイ用メニュー"));
}

class TrayLeftPress : public TrayMenuTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(TrayLeftPress, ShowsTheMainWindowOnTopOnlyWhenAsked)
{
    // Set after StartUp: the press goes by the setting as it is at that moment.
    s().settings.W_temae_CHK = GetParam();
    ASSERT_FALSE(main()->isVisible());
    Q_EMIT fakes.tray.leftPressed();
    EXPECT_TRUE(main()->isVisible());
    EXPECT_EQ(onTop(), GetParam() != 0);
    EXPECT_FALSE(app->mnuTray()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(W_temae_CHK, TrayLeftPress, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("checked") : std::string("clear");
                         });

TEST_F(TrayMenuTest, OpenShowsTheMainWindowAndLeavesItsOnTopState)
{
    SetTopMost(main(), 1);
    // SetTopMost with 1 also shows the window, so it is hidden again before the menu entry is
    // tried.
    main()->hide();
    s().settings.W_temae_CHK = 0; // a change that only the next left press applies
    entry("mnuOPEN")->trigger();
    EXPECT_TRUE(main()->isVisible());
    EXPECT_TRUE(onTop());
}

TEST_F(TrayMenuTest, RightPressOpensTheMenuWithoutShowingTheMainWindow)
{
    bool shown = false;
    int depth = 0;
    QMenu* menu = app->mnuTray();
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        // aboutToShow comes before the menu is visible, so the look at it waits for a turn of the
        // event loop. Closing the menu there lets the emit below return.
        QTimer::singleShot(0, menu, [&] {
            shown = menu->isVisible();
            depth = s().guard.depth();
            menu->close();
        });
    });
    Q_EMIT fakes.tray.rightPressed(QPoint(10, 10));
    EXPECT_TRUE(shown);
    EXPECT_GT(depth, 0); // the watch waits while the menu is open
    EXPECT_FALSE(main()->isVisible());
}

TEST(SetTopMostTest, ModesOtherThanZeroAndOneDoNothing)
{
    QWidget w;
    for (const int mode : {2, -1, 255}) {
        // Such a mode returns 0 and does not even show the widget, while mode 1 below returns 1
        // and shows it.
        EXPECT_EQ(SetTopMost(&w, mode), 0) << mode;
        EXPECT_FALSE(w.isVisible()) << mode;
    }
    EXPECT_EQ(SetTopMost(&w, 1), 1);
    EXPECT_TRUE(w.isVisible());
}

} // namespace
