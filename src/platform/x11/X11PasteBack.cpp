#include "platform/x11/X11PasteBack.h"

#include "platform/x11/X11Keys.h"

#include <QLoggingCategory>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(lcPaste, "nurevo.paste")

namespace {

constexpr int PollMs = 20;
// How long the window manager has to give the focus back.
constexpr int Attempts = 50;
// Without an answer by then, the focus is set directly (no window manager).
constexpr int DirectFocusAt = 10;

constexpr uint32_t XK_Control_L = 0xFFE3;
constexpr uint32_t XK_Shift_L = 0xFFE1;
constexpr uint32_t XK_v = 0x76;
constexpr uint32_t XK_Insert = 0xFF63;

} // namespace

struct X11PasteBack::Impl : x11keys::Display
{
    xcb_atom_t netActive = 0;
    xcb_atom_t netPid = 0;
    // The window to go back to, with what tells it from a later window that
    // gets its id again (the server hands out a closed client's ids anew):
    // its process and class, and whether it has been destroyed since.
    xcb_window_t target = 0;
    uint32_t targetPid = 0;
    QByteArray targetClass;
    bool targetGone = false;
    Key key = Key::CtrlV;
    int generation = 0;

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }

    QByteArray property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t longs = 64)
    {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(conn, xcb_get_property(conn, 0, w, prop, type, 0, longs), nullptr);
        QByteArray out;
        if (r && r->format && xcb_get_property_value_length(r) > 0) {
            out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        }
        std::free(r);
        return out;
    }

    xcb_window_t activeWindow()
    {
        const QByteArray v = property(root, netActive, XCB_ATOM_WINDOW, 1);
        if (v.size() >= 4) {
            xcb_window_t w;
            std::memcpy(&w, v.constData(), 4);
            return w;
        }
        return 0;
    }

    xcb_window_t focus()
    {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr);
        const xcb_window_t w = r ? r->focus : 0;
        std::free(r);
        return w;
    }

    // Whether `w` is `ancestor` or lies inside it: toolkits focus a child window.
    bool within(xcb_window_t w, xcb_window_t ancestor)
    {
        for (int depth = 0; w && depth < 32; ++depth) {
            if (w == ancestor) {
                return true;
            }
            xcb_query_tree_reply_t* r = xcb_query_tree_reply(conn, xcb_query_tree(conn, w), nullptr);
            if (!r) {
                return false;
            }
            const xcb_window_t parent = r->parent;
            const bool atRoot = parent == r->root;
            std::free(r);
            if (atRoot) {
                return false;
            }
            w = parent;
        }
        return false;
    }

    uint32_t pidOf(xcb_window_t w)
    {
        const QByteArray pid = property(w, netPid, XCB_ATOM_CARDINAL, 1);
        uint32_t owner = 0;
        if (pid.size() >= 4) {
            std::memcpy(&owner, pid.constData(), 4);
        }
        return owner;
    }

    QByteArray classOf(xcb_window_t w) { return property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING); }

    // Reads the events that have come (only the target's destruction is asked for).
    void takeEvents()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn)) {
            if ((e->response_type & 0x7F) == XCB_DESTROY_NOTIFY &&
                reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == target) {
                targetGone = true;
            }
            std::free(e);
        }
    }

    // Asks for (or drops) the window's destruction notice; waits for the
    // server's answer, so that the notice is asked for before anything else
    // can happen to the window, and false when it is gone already.
    bool follow(xcb_window_t w, bool on)
    {
        const uint32_t mask = on ? XCB_EVENT_MASK_STRUCTURE_NOTIFY : 0;
        xcb_generic_error_t* error =
            xcb_request_check(conn, xcb_change_window_attributes_checked(conn, w, XCB_CW_EVENT_MASK, &mask));
        const bool ok = error == nullptr;
        std::free(error);
        return ok;
    }

    // Whether the remembered window is still the one the user came from.
    bool stillThere()
    {
        if (!target) {
            return false;
        }
        // A round trip first: every event sent before it has arrived by then.
        xcb_get_window_attributes_reply_t* attrs =
            xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, target), nullptr);
        const bool exists = attrs != nullptr;
        std::free(attrs);
        takeEvents();
        return exists && !targetGone && pidOf(target) == targetPid && classOf(target) == targetClass;
    }

    xcb_keycode_t code(uint32_t keysym)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t c = codes ? codes[0] : 0;
        std::free(codes);
        return c;
    }
};

X11PasteBack::X11PasteBack(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
}

X11PasteBack::~X11PasteBack() = default;

std::unique_ptr<X11PasteBack> X11PasteBack::open(QObject* parent)
{
    std::unique_ptr<X11PasteBack> p(new X11PasteBack(parent));
    if (!p->d->connect()) {
        return nullptr;
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(p->d->conn, &xcb_test_id);
    if (!xtest || !xtest->present) {
        qCWarning(lcPaste) << "the X server has no XTEST extension: paste back is off";
        return nullptr;
    }
    p->d->reloadKeymap();
    p->d->netActive = p->d->atom("_NET_ACTIVE_WINDOW");
    p->d->netPid = p->d->atom("_NET_WM_PID");
    return p;
}

bool X11PasteBack::isTerminalClass(const QByteArray& wmClass)
{
    // WM_CLASS is the instance and the class, each ending in a NUL.
    for (const QByteArray& part : wmClass.split('\0')) {
        const QByteArray name = part.toLower();
        if (name.isEmpty()) {
            continue;
        }
        if (name.contains("term") || name == "konsole" || name == "urxvt" || name == "rxvt" || name == "alacritty" ||
            name == "kitty" || name == "tilix" || name == "foot" || name.startsWith("st-") || name == "st" ||
            name == "guake" || name == "yakuake" || name == "tilda" || name == "terminology") {
            return true;
        }
    }
    return false;
}

void X11PasteBack::remember()
{
    ++d->generation;
    d->takeEvents();
    if (d->target && !d->targetGone) {
        d->follow(d->target, false);
    }
    xcb_window_t w = d->activeWindow();
    if (!w) {
        w = d->focus();
        // PointerRoot (1) and None (0) name no window.
        if (w <= 1 || w == d->root) {
            w = 0;
        }
    }
    const uint32_t pid = w ? d->pidOf(w) : 0;
    // The program's own windows are no place to paste to.
    if (pid == uint32_t(getpid())) {
        w = 0;
    }
    d->target = w;
    d->targetPid = pid;
    d->targetClass = w ? d->classOf(w) : QByteArray();
    d->targetGone = w && !d->follow(w, true);
}

bool X11PasteBack::rememberedIsTerminal()
{
    return d->target && isTerminalClass(d->targetClass);
}

void X11PasteBack::pasteBack(Key key)
{
    if (!d->target) {
        Q_EMIT done(false);
        return;
    }
    if (!d->stillThere()) {
        qCInfo(lcPaste) << "the window the palette came from is gone; the text stays on the clipboard";
        Q_EMIT done(false);
        return;
    }
    d->key = key;
    // The message a pager sends: window managers honour it from any client.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = d->target;
    message.type = d->netActive;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(d->conn, 0, d->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(d->conn);
    waitForFocus(0);
}

void X11PasteBack::waitForFocus(int attempt)
{
    const int generation = d->generation;
    if (!d->stillThere()) {
        qCInfo(lcPaste) << "the window the palette came from closed meanwhile; the text stays on the clipboard";
        Q_EMIT done(false);
        return;
    }
    if (d->within(d->focus(), d->target)) {
        Q_EMIT done(type(d->key));
        return;
    }
    if (attempt >= Attempts) {
        qCWarning(lcPaste) << "the window did not take the focus back; the text stays on the clipboard";
        Q_EMIT done(false);
        return;
    }
    if (attempt == DirectFocusAt) {
        xcb_set_input_focus(d->conn, XCB_INPUT_FOCUS_PARENT, d->target, XCB_CURRENT_TIME);
        xcb_flush(d->conn);
    }
    // Polled from the event loop: the program stays responsive meanwhile.
    QTimer::singleShot(PollMs, this, [this, attempt, generation] {
        if (generation == d->generation) {
            waitForFocus(attempt + 1);
        }
    });
}

bool X11PasteBack::type(Key key)
{
    d->reloadKeymap();
    const xcb_keycode_t mod = d->code(key == Key::ShiftInsert ? XK_Shift_L : XK_Control_L);
    const xcb_keycode_t k = d->code(key == Key::ShiftInsert ? XK_Insert : XK_v);
    if (!mod || !k) {
        qCWarning(lcPaste) << "the keyboard map has no paste key; the text stays on the clipboard";
        return false;
    }
    xcb_test_fake_input(d->conn, XCB_KEY_PRESS, mod, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(d->conn, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(d->conn, XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(d->conn, XCB_KEY_RELEASE, mod, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(d->conn);
    return true;
}
