/*
 * Drives the date window through a whole application built on fake clipboard and clock, mostly by
 * clicking the main window's "@" button. A click creates the window if there is none, places it
 * beside the main window and switches it between shown and hidden, with DataShown in the session
 * state expected to agree with what is on screen. Captions are fixed at creation, so hiding and
 * closing have different effects: a hidden window keeps its old day, a closed one is destroyed and
 * the next click builds a new one.
 */
#include "app/App.h"

#include "AppFixture.h"
#include "Fakes.h"
#include "app/DateStamp.h"
#include "datestamp/DateWindow.h"
#include "palette/MainWindow.h"
#include "widgets/Twips.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DateWindowTest : public AppFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since main() below reaches through the app it
        // provides.
        AppFixture::SetUp();
        main()->move(40, 30);
        main()->show();
    }
    MainWindow* main() { return app->F_main(); }
    // Asked for anew after each step, because the pointer is null before creation and after the
    // close box has destroyed the window.
    DateWindow* window() { return app->dateStamp().window(); }
    void clickAt() { main()->b_HIDUKE()->click(); }
    // Lets the close box's deferred destruction happen.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(DateWindowTest, DesignCaptionsAndTheDayItWasCreated)
{
    clickAt();
    DateWindow* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("いろいろな様式日付"));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The client size only; the 120 by 435 twips of frame come on top and are what placement adds.
    EXPECT_EQ(w->size(), QSize(twips::toPx(2460), twips::toPx(5445)));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("様式を選択して下さい。"));
    auto* esc = w->findChild<QPushButton*>(QStringLiteral("b_ESC"));
    EXPECT_EQ(esc->text(), QStringLiteral("キャンセル"));
    EXPECT_TRUE(esc->isDefault());
    // The fake clock says 14 November 1998.
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("Command(0)"))->text(), QStringLiteral("1998/11/14"));
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("Command(11)"))->text(), QStringLiteral("981114"));
    // Buttons stand 360 twips apart from 1020 down, so the twelfth starts at 1020 + 3960 = 4980
    // and ends at 5295, inside the 5445 of client height.
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("Command(11)"))->geometry(),
              twips::rect(120, 1020 + 360 * 11, 2200, 315));
}

TEST_F(DateWindowTest, TwoClicksShowAndHide)
{
    clickAt();
    EXPECT_TRUE(s().state.DataShown);
    EXPECT_TRUE(window()->isVisible());
    clickAt();
    EXPECT_FALSE(s().state.DataShown);
    EXPECT_FALSE(window()->isVisible());
    clickAt();
    EXPECT_TRUE(s().state.DataShown);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(DateWindowTest, UpperThirdSharesTheTopLowerDownTheBottom)
{
    // Taken from the real screen, so the positions below hold for whatever size the test platform
    // reports.
    const QRect screen = main()->screen()->geometry();
    const int frameH = twips::toPx(twips::FrameHeight);
    const int frameW = twips::toPx(twips::FrameWidth);

    // Ten pixels either side of the third keep the two cases clear of rounding between twips and
    // pixels.
    main()->move(40, screen.top() + screen.height() / 3 - 10);
    clickAt();
    DateWindow* w = window();
    EXPECT_EQ(w->y(), main()->y());
    // The right edge, frame included, is at the "@" button's left.
    EXPECT_EQ(w->x() + w->width() + frameW, main()->x() + twips::toPx(6900));
    // Hides the window, so that the next click is again one that shows it.
    clickAt();

    main()->move(40, screen.top() + screen.height() / 3 + 10);
    clickAt();
    // pos() includes the frame but height() does not, so the frame height is added to compare
    // outer bottom edges.
    EXPECT_EQ(w->y() + w->height() + frameH, main()->y() + main()->height() + frameH);
    EXPECT_TRUE(w->isVisible());

    // The placement runs also when the click hides the window.
    main()->move(60, screen.top() + 5);
    clickAt();
    EXPECT_FALSE(w->isVisible());
    // Both the new x and the new y are expected, although the window was hidden by that same
    // click.
    EXPECT_EQ(w->pos(), QPoint(60 + twips::toPx(6900) - w->width() - frameW, screen.top() + 5));
}

TEST_F(DateWindowTest, DateClickSetsTheClipboardWithoutClearingAndHides)
{
    fakes.clipboard.text = QStringLiteral("絵");
    // Serves as a marker: an approach that emptied the clipboard before writing would count as a
    // clear, and the picture is expected to survive.
    fakes.clipboard.hasPicture = true;
    clickAt();
    window()->findChild<QPushButton*>(QStringLiteral("Command(4)"))->click();
    EXPECT_EQ(fakes.clipboard.text, QStringLiteral("平成10年11月14日"));
    EXPECT_TRUE(fakes.clipboard.hasPicture);
    EXPECT_EQ(fakes.clipboard.clears, 0);
    EXPECT_FALSE(s().state.DataShown);
    EXPECT_FALSE(window()->isVisible());
    // The next "@" shows it again.
    clickAt();
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(DateWindowTest, CancelEscAndEnterHide)
{
    // Three ways out without choosing a date. Each round starts hidden and ends hidden, so one
    // click at its top is enough to show the window again.
    for (const auto& act : std::vector<std::function<void(DateWindow*)>>{
             [](DateWindow* w) { w->findChild<QPushButton*>(QStringLiteral("b_ESC"))->click(); },
             [](DateWindow* w) { QTest::keyClick(w, Qt::Key_Escape); },
             [](DateWindow* w) { QTest::keyClick(w, Qt::Key_Return); },
         }) {
        clickAt();
        ASSERT_TRUE(window()->isVisible());
        act(window());
        EXPECT_FALSE(s().state.DataShown);
        EXPECT_FALSE(window()->isVisible());
        // The count runs over all three rounds, so one write in an earlier round would fail the
        // later ones too.
        EXPECT_EQ(fakes.clipboard.writes, 0);
    }
}

TEST_F(DateWindowTest, HiddenKeepsTheDayTheCloseBoxBringsTheNewDay)
{
    clickAt();
    clickAt();
    // One second past midnight on a later day, set while the window is hidden.
    fakes.clock.current = QDateTime(QDate(1999, 1, 5), QTime(0, 0, 1));
    clickAt();
    EXPECT_EQ(window()->findChild<QPushButton*>(QStringLiteral("Command(0)"))->text(), QStringLiteral("1998/11/14"));

    // Unlike a click on "@", closing gives up the window. The flag falls at once, but the object
    // goes only when the deferred deletion is delivered.
    window()->close();
    EXPECT_FALSE(s().state.DataShown);
    settle();
    EXPECT_EQ(window(), nullptr);

    clickAt();
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->findChild<QPushButton*>(QStringLiteral("Command(0)"))->text(), QStringLiteral("1999/01/05"));
}

TEST_F(DateWindowTest, HidePathsAndTheSnippetMenuCreateItHidden)
{
    // Creates the window without showing it and without raising the flag, so the click further
    // down shows it instead of hiding it.
    app->dateStamp().ensureDateWindow();
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_FALSE(s().state.DataShown);
    // Its texts are those of that moment.
    fakes.clock.current = QDateTime(QDate(1999, 1, 5), QTime(0, 0, 1));
    clickAt();
    EXPECT_EQ(window()->findChild<QPushButton*>(QStringLiteral("Command(0)"))->text(), QStringLiteral("1998/11/14"));

    app->dateStamp().hideDateWindow();
    EXPECT_FALSE(s().state.DataShown);
    EXPECT_FALSE(window()->isVisible());

    window()->close();
    settle();
    // With no window left, the hide call itself creates one, hidden, and its captions come from
    // the clock as it stands now.
    app->dateStamp().hideDateWindow();
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(window()->findChild<QPushButton*>(QStringLiteral("Command(0)"))->text(), QStringLiteral("1999/01/05"));
}

} // namespace
