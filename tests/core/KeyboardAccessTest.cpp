/*
 * Checks how KeyboardAccess ties the global hotkey, the palette's keys and pasting back together,
 * and where it places the window. The first tests build it over a bare MainWindow with a fake
 * hotkey and a fake paster: emitting the hotkey's signal stands for the key press, and the
 * recorded texts show what would have been typed. One state runs through them, whether the hotkey
 * brought up the window now on screen, since only then do the palette keys act. The placing tests
 * are arithmetic on rectangles, and the last test repeats the state's changes in the whole
 * program.
 */
#include "AppFixture.h"

#include "app/KeyboardAccess.h"
#include "palette/MainWindow.h"
#include "platform/GlobalHotkey.h"
#include "platform/PasteBack.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

class FakeHotkey : public GlobalHotkey
{
public:
    using GlobalHotkey::GlobalHotkey;
    Result setKey(const QKeySequence& key) override
    {
        keys.push_back(key);
        return result;
    }
    std::vector<QKeySequence> keys;
    Result result = Result::Ok;
};

class FakePasteBack : public PasteBack
{
public:
    using PasteBack::PasteBack;
    void remember() override { ++remembered; }
    bool canType() const override { return true; }
    // Reports success at once and types nothing; the key is ignored, only the text is kept.
    void pasteBack(Key, const QString& text) override
    {
        pasted << text;
        Q_EMIT done(true);
    }
    int remembered = 0;
    QStringList pasted;
};

// The keyboard's way in over a bare main window whose hide button hides it.
class KeyboardAccessTest : public ::testing::Test
{
protected:
    FakeSession fs;
    Session& s = fs.session;
    MainWindow window;
    // These raw pointers lead to objects that keyboard owns from SetUp on; they stay valid as long
    // as keyboard does.
    FakeHotkey* hotkey = new FakeHotkey;
    FakePasteBack* paste = new FakePasteBack;
    // Declared last so that it is destroyed first, before the window and the session its services
    // refer to.
    std::unique_ptr<KeyboardAccess> keyboard;

    void SetUp() override
    {
        for (int n = 1; n <= 40; ++n) {
            s.state.ButtonText.set(n, QStringLiteral("貼り付け文%1").arg(n));
        }
        s.state.SetNo = 1;
        QObject::connect(window.b_end(), &QPushButton::clicked, &window, &QWidget::hide);
        ExtraSettings settings;
        settings.pasteBack = true;
        const KeyboardAccess::Services services{window, s.state, s.boxes, s.guard, [this] {
                                                    window.show();
                                                    window.activateWindow();
                                                }};
        keyboard = std::make_unique<KeyboardAccess>(services, settings, QString(), std::unique_ptr<GlobalHotkey>(hotkey),
                                                    std::unique_ptr<PasteBack>(paste));
    }

    // Opened as the tray's left press opens it.
    void openFromTheTray()
    {
        // Told before the window shows, so the palette keys are already off when it appears.
        keyboard->shownOtherwise();
        window.show();
    }
};

TEST_F(KeyboardAccessTest, ADigitOnTheHotkeyPalettePastesWhereTheUserCameFrom)
{
    Q_EMIT hotkey->activated();
    EXPECT_EQ(paste->remembered, 1);
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(&window, '2');
    EXPECT_FALSE(window.isVisible());
    // The window hides within the key click, but the paste is looked for only after pending events
    // have run, so it may come from the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(paste->pasted, QStringList{QStringLiteral("貼り付け文2")});
}

TEST_F(KeyboardAccessTest, APaletteTheTrayOpenedAfterAHotkeyPastesNothing)
{
    Q_EMIT hotkey->activated();
    // Escape closes the hotkey's palette without a choice. What the hotkey noted must not carry
    // over to the opening by the tray that follows.
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_FALSE(window.isVisible());

    openFromTheTray();
    QSignalSpy clicked(window.command(2), &QPushButton::clicked);
    QTest::keyClick(&window, '2');
    // A stray key is no choice: the window stays, nothing is copied.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(clicked.count(), 0);
    // A snippet clicked, then the window hidden: nothing typed anywhere.
    window.command(2)->click();
    window.b_end()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(paste->pasted.isEmpty());
    EXPECT_EQ(paste->remembered, 1);
}

TEST_F(KeyboardAccessTest, TheHotkeyOverAWindowTheTrayOpenedNotesWhereTheUserIsNow)
{
    openFromTheTray();
    // The window is already visible; the press still notes the place afresh and turns the palette
    // keys on.
    Q_EMIT hotkey->activated();
    EXPECT_EQ(paste->remembered, 1);
    EXPECT_TRUE(keyboard->fromHotkey());
    QTest::keyClick(&window, '3');
    QCoreApplication::processEvents();
    EXPECT_EQ(paste->pasted, QStringList{QStringLiteral("貼り付け文3")});
    // Hidden, the window is no hotkey palette any more.
    EXPECT_FALSE(keyboard->fromHotkey());
}

TEST_F(KeyboardAccessTest, AKeyTheDesktopDidNotBindIsSaidOnceWithTheWayAround)
{
    keyboard->grabHotkey();
    EXPECT_TRUE(fs.fakes.boxes.notified.empty());
    // The failure arrives as a signal after setKey returned Ok, and it may repeat; only the first
    // one is told.
    Q_EMIT hotkey->failed();
    Q_EMIT hotkey->failed();
    ASSERT_EQ(fs.fakes.boxes.notified.size(), 1u);
    const QString text = fs.fakes.boxes.notified[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("ホットキー（Ctrl+Alt+V）をデスクトップに登録できませんでした。")));
    EXPECT_TRUE(text.contains(QStringLiteral("「nurevo-session --popup」")));
}

struct KeyCase
{
    const char* name;
    int key;
    char text;
    // A function rather than a button, because the cases are built before any fixture's window
    // exists.
    QPushButton* (*button)(const MainWindow&);
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PaletteKeys : public KeyboardAccessTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(PaletteKeys, ActOnlyOnAWindowTheHotkeyBroughtUp)
{
    const KeyCase& c = GetParam();
    QPushButton* button = c.button(window);
    QSignalSpy clicked(button, &QPushButton::clicked);
    auto press = [&] {
        if (c.text) {
            QTest::keyClick(&window, c.text);
        } else {
            QTest::keyClick(&window, Qt::Key(c.key));
        }
    };
    openFromTheTray();
    press();
    EXPECT_EQ(clicked.count(), 0);
    // Hidden so that the hotkey opens the window anew instead of taking over the one the tray
    // opened.
    window.hide();

    Q_EMIT hotkey->activated();
    press();
    // The spy counts across both presses, so 1 means that the first did nothing and the second
    // clicked once.
    EXPECT_EQ(clicked.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PaletteKeys,
    ::testing::Values(KeyCase{"Digit", 0, '1', [](const MainWindow& w) { return w.command(1); }},
                      KeyCase{"F1", Qt::Key_F1, 0, [](const MainWindow& w) { return w.seting(1); }},
                      KeyCase{"F4", Qt::Key_F4, 0, [](const MainWindow& w) { return w.seting(4); }},
                      KeyCase{"Down", Qt::Key_Down, 0, [](const MainWindow& w) { return w.b_itiran(); }},
                      KeyCase{"At", 0, '@', [](const MainWindow& w) { return w.b_HIDUKE(); }}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

struct PlaceCase
{
    const char* name;
    QPoint pointer;
    QRect frame; // where the whole window must end up
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Place : public ::testing::TestWithParam<PlaceCase>
{
};

// A 400 × 300 client in a frame of 1 px at the sides and bottom and 22 px on
// top, on a work area of 1000 × 700 that a panel pushes 30 px down.
TEST_P(Place, KeepsTheWholeFrameInTheWorkArea)
{
    const QSize client(400, 300);
    const QMargins frame(1, 22, 1, 1);
    const QRect area(0, 30, 1000, 700);
    // For Middle, the pointer at 500, 400 puts the client at 450, 300 and the frame at 449, 278,
    // which fits. For BottomRightCorner the frame would start at 948, 607, so it is pulled back to
    // 1000 - 402 = 598 and 30 + 700 - 323 = 407.
    const QRect placed = KeyboardAccess::placeAt(GetParam().pointer, client, frame, area);
    EXPECT_EQ(placed.size(), client);
    EXPECT_EQ(placed.marginsAdded(frame), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Place,
    ::testing::Values(
        // The pointer over the buttons' left part: 50 px right of the client's left, 100 px below its top.
        PlaceCase{"Middle", QPoint(500, 400), QRect(449, 278, 402, 323)},
        PlaceCase{"TopLeftCorner", QPoint(2, 31), QRect(0, 30, 402, 323)},
        PlaceCase{"Top", QPoint(500, 40), QRect(449, 30, 402, 323)},
        PlaceCase{"Left", QPoint(0, 400), QRect(0, 278, 402, 323)},
        PlaceCase{"Right", QPoint(999, 400), QRect(598, 278, 402, 323)},
        PlaceCase{"BottomRightCorner", QPoint(999, 729), QRect(598, 407, 402, 323)},
        PlaceCase{"Bottom", QPoint(500, 729), QRect(449, 407, 402, 323)}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(PlaceLarge, AWindowLargerThanTheAreaKeepsItsTitleBarOnIt)
{
    // The frame of 802 × 622 cannot fit into 640 × 480, so the top left edge wins: the frame
    // starts at 0, 0 and the client at 1, 22, past the left border and the title bar. The excess
    // runs off at the right and bottom.
    const QRect placed = KeyboardAccess::placeAt(QPoint(50, 50), QSize(800, 600), QMargins(1, 22, 1, 1), QRect(0, 0, 640, 480));
    EXPECT_EQ(placed.topLeft(), QPoint(1, 22));
}

// The whole program: the tray and its menu take the window out of the hotkey's hands.
class KeyboardWiringTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app->StartUp();
    }
};

TEST_F(KeyboardWiringTest, TheTrayAndItsMenuOpenAPlainWindow)
{
    app->keyboard().popup();
    // Shows that popup set the state, so the false after the tray press means a change. Each way
    // of opening below needs its own popup, since the one before it cleared the state.
    EXPECT_TRUE(app->keyboard().fromHotkey());
    app->trayLeftPressed();
    EXPECT_FALSE(app->keyboard().fromHotkey());

    app->keyboard().popup();
    app->mnuTray()->findChild<QAction*>(QStringLiteral("mnuOPEN"))->trigger();
    EXPECT_FALSE(app->keyboard().fromHotkey());
    // A second start without --popup shows it the same way.
    app->keyboard().popup();
    app->raiseMainWindow();
    EXPECT_FALSE(app->keyboard().fromHotkey());
}

} // namespace
