/*
 * Tests global hotkeys and pasting back into another window against a virtual X server. The first
 * cases are plain table checks of key translation and terminal detection and need no server. The
 * others share one server per suite and are skipped without it; they play the other programs
 * through extra connections, and KeyWindow stands for the window that should receive the paste.
 * Since each connection has its own request stream, a round trip follows the steps that another
 * connection must see done.
 */
#include "platform/x11/X11Hotkey.h"
#include "platform/x11/X11Keys.h"
#include "platform/x11/X11PasteBack.h"

#include "XvfbServer.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <ostream>
#include <tuple>

namespace {

// One row of the key table: a Qt key combination and the X keysym and modifier mask it must turn
// into.
struct GrabCase
{
    const char* name;
    QKeyCombination key;
    // Zero when the combination holds nothing but modifiers.
    uint32_t keysym;
    uint16_t modifiers;
};

void PrintTo(const GrabCase& c, std::ostream* os)
{
    *os << c.name;
}

class Grab : public ::testing::TestWithParam<GrabCase>
{
};

TEST_P(Grab, NamesTheKeyAndItsModifiersAsTheServerDoes)
{
    const x11keys::Grab g = x11keys::grabFor(GetParam().key);
    EXPECT_EQ(g.keysym, GetParam().keysym);
    EXPECT_EQ(g.modifiers, GetParam().modifiers);
}

// Letters are expected as the unshifted keysym: Qt::Key_V is 0x56, but the grab must name 0x76, a
// small v. A modifier pressed alone yields keysym 0 and still reports its mask.
INSTANTIATE_TEST_SUITE_P(
    Keys, Grab,
    ::testing::Values(GrabCase{"CtrlAltV", Qt::CTRL | Qt::ALT | Qt::Key_V, 0x76, x11keys::Control | x11keys::Mod1},
                      GrabCase{"SuperF12", Qt::META | Qt::Key_F12, 0xFFC9, x11keys::Mod4},
                      GrabCase{"ShiftInsert", Qt::SHIFT | Qt::Key_Insert, 0xFF63, x11keys::Shift},
                      GrabCase{"CtrlDigit", Qt::CTRL | Qt::Key_1, 0x31, x11keys::Control},
                      GrabCase{"CtrlSpace", Qt::CTRL | Qt::Key_Space, 0x20, x11keys::Control},
                      GrabCase{"ModifierAlone", Qt::CTRL | Qt::Key_Control, 0, x11keys::Control}),
    [](const ::testing::TestParamInfo<GrabCase>& info) { return std::string(info.param.name); });

TEST(TerminalClass, ChoosesShiftInsertForTerminals)
{
    // The length is passed because the data holds NULs: instance and class name each end in one,
    // so xterm and XTerm take 5 + 1 + 5 + 1 = 12 bytes. Without it the array would stop at the
    // first NUL.
    EXPECT_TRUE(X11PasteBack::isTerminalClass(QByteArray("xterm\0XTerm\0", 12)));
    EXPECT_TRUE(X11PasteBack::isTerminalClass(QByteArray("gnome-terminal-server\0Gnome-terminal\0", 37)));
    EXPECT_TRUE(X11PasteBack::isTerminalClass(QByteArray("konsole\0konsole\0", 16)));
    EXPECT_TRUE(X11PasteBack::isTerminalClass(QByteArray("st-256color\0st-256color\0", 24)));
    EXPECT_FALSE(X11PasteBack::isTerminalClass(QByteArray("gedit\0Gedit\0", 12)));
    // Begins with "st" like the terminal above, so a bare prefix match would wrongly accept it.
    EXPECT_FALSE(X11PasteBack::isTerminalClass(QByteArray("stellarium\0Stellarium\0", 22)));
    EXPECT_FALSE(X11PasteBack::isTerminalClass(QByteArray()));
}

class X11KeyboardTest : public ::testing::Test
{
protected:
    // The suite owns the server through a raw pointer until TearDownTestSuite deletes it; null
    // means it did not start, and SetUp then skips each test.
    static void SetUpTestSuite() { s_server = XvfbServer::start().release(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        if (!s_server) {
            GTEST_SKIP() << "needs Xvfb";
        }
    }
    static XvfbServer* s_server;
};

XvfbServer* X11KeyboardTest::s_server = nullptr;

// Runs xdotool and waits for it to end. False means that it is not installed or that it exited
// with an error.
bool xdotool(const QStringList& args)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        return false;
    }
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

TEST_F(X11KeyboardTest, TheKeyReachesItsGrabberAndASecondGrabIsRefused)
{
    // Two separate objects play two programs competing for the same key.
    auto first = X11Hotkey::open();
    auto second = X11Hotkey::open();
    ASSERT_TRUE(first && second);
    const QKeyCombination key(Qt::CTRL | Qt::ALT | Qt::Key_V);
    ASSERT_EQ(first->setKey(true, key), X11Hotkey::Grab::Ok);
    EXPECT_EQ(second->setKey(true, key), X11Hotkey::Grab::Taken);

    QSignalSpy activated(first.get(), &X11Hotkey::pressed);
    if (!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")})) {
        GTEST_SKIP() << "needs xdotool";
    }
    EXPECT_TRUE(activated.wait(5000));
    // With Num Lock on it is the same key.
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock"), QStringLiteral("ctrl+alt+v"), QStringLiteral("Num_Lock")});
    // wait() looks for a new signal, so a press that has already been counted must be accepted
    // first.
    EXPECT_TRUE(activated.count() >= 2 || activated.wait(5000));

    // Released, it is free for the other program.
    EXPECT_EQ(first->setKey(false), X11Hotkey::Grab::Ok);
    EXPECT_EQ(second->setKey(true, key), X11Hotkey::Grab::Ok);
    EXPECT_EQ(first->setKey(true, Qt::Key_Control), X11Hotkey::Grab::Invalid);
}

// A window of another client that records the keys it gets.
class KeyWindow
{
public:
    KeyWindow()
    {
        conn = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        window = xcb_generate_id(conn);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        xcb_map_window(conn, window);
        // The window is mapped before this request, since X refuses the focus to a window that is
        // not viewable.
        xcb_set_input_focus(conn, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        xcb_aux_sync();
    }
    ~KeyWindow() { xcb_disconnect(conn); }

    // A round trip: the reply comes only after the server has handled all earlier requests of this
    // connection. The reply itself is of no interest and is freed.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }

    /** The first key press that arrives: its keysym and modifier state. */
    bool keyPress(uint32_t* keysym, uint16_t* state)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn);
        for (int i = 0; i < 500; ++i) {
            QCoreApplication::processEvents();
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn)) {
                // The top bit marks events sent by another client, so it is masked off before
                // comparing.
                const bool press = (e->response_type & 0x7F) == XCB_KEY_PRESS;
                if (press) {
                    auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
                    // Column 0 is the keysym without Shift, so Shift+Insert is still reported as
                    // Insert.
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, k->detail, 0);
                    // The modifier's own press comes first.
                    if (sym != 0xFFE3 && sym != 0xFFE1) {
                        *keysym = sym;
                        *state = k->state;
                        std::free(e);
                        xcb_key_symbols_free(symbols);
                        return true;
                    }
                }
                std::free(e);
            }
            usleep(10000);
        }
        xcb_key_symbols_free(symbols);
        return false;
    }

    xcb_connection_t* conn;
    xcb_window_t window;
};

TEST_F(X11KeyboardTest, PasteBackReturnsTheFocusAndTypesThePasteKey)
{
    auto paste = X11PasteBack::open();
    ASSERT_TRUE(paste);
    for (auto [key, keysym, modifier] : {std::tuple{X11PasteBack::Key::CtrlV, 0x76u, x11keys::Control},
                                         std::tuple{X11PasteBack::Key::ShiftInsert, 0xFF63u, x11keys::Shift}}) {
        KeyWindow target;
        // Must run while the target holds the focus, as this is the window to return to.
        paste->remember();
        // The palette takes the focus meanwhile.
        xcb_set_input_focus(target.conn, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        target.xcb_aux_sync();
        QSignalSpy done(paste.get(), &X11PasteBack::done);
        paste->pasteBack(key);
        ASSERT_TRUE(done.wait(5000));
        EXPECT_TRUE(done.at(0).at(0).toBool());
        uint32_t got = 0;
        uint16_t state = 0;
        ASSERT_TRUE(target.keyPress(&got, &state));
        EXPECT_EQ(got, keysym);
        // Other state bits, such as Num Lock, are left out of the comparison.
        EXPECT_EQ(state & (x11keys::Control | x11keys::Shift), modifier);
    }
}

TEST_F(X11KeyboardTest, NoWindowToGoBackToPastesNothing)
{
    auto paste = X11PasteBack::open();
    ASSERT_TRUE(paste);
    {
        KeyWindow gone;
        paste->remember();
        xcb_destroy_window(gone.conn, gone.window);
        // The destruction must have reached the server before pasteBack looks for the window on
        // its own connection.
        gone.xcb_aux_sync();
    }
    QSignalSpy done(paste.get(), &X11PasteBack::done);
    paste->pasteBack(X11PasteBack::Key::CtrlV);
    // The signal may already have come during pasteBack, in which case wait() would sit out its
    // time and fail.
    ASSERT_TRUE(done.count() == 1 || done.wait(5000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
}

TEST_F(X11KeyboardTest, AWindowThatGotTheClosedOnesIdGetsNoPaste)
{
    auto paste = X11PasteBack::open();
    ASSERT_TRUE(paste);
    xcb_window_t id = 0;
    {
        KeyWindow closed;
        id = closed.window;
        paste->remember();
    }
    // The next client takes the closed one's place, and with it its ids.
    KeyWindow next;
    // Reuse of the id is up to the server; with a different id the case would prove nothing.
    if (next.window != id) {
        GTEST_SKIP() << "this server gave the new window another id";
    }
    QSignalSpy done(paste.get(), &X11PasteBack::done);
    paste->pasteBack(X11PasteBack::Key::CtrlV);
    ASSERT_TRUE(done.count() == 1 || done.wait(5000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    uint32_t got = 0;
    uint16_t state = 0;
    // The new window took the focus when it was built, so a stray paste would land in it. Passing
    // takes the whole polling time of keyPress.
    EXPECT_FALSE(next.keyPress(&got, &state));
}

} // namespace
