/*
 * Grabs one key combination on the root window and turns its presses into the pressed signal.
 * setKey drops the old grab, translates the key into keycodes and grabs each keycode once per lock
 * state; codes and modifiers record what is held, so that ungrab can undo it. A socket notifier on
 * the connection calls readEvents from the event loop, which also passes keyboard map changes on
 * to the symbol table.
 */
#include "platform/x11/X11Hotkey.h"

#include "platform/x11/X11Keys.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <vector>

Q_LOGGING_CATEGORY(lcHotkey, "nurevo.hotkey")

namespace {

// Num Lock and Caps Lock change nothing about the key: it is grabbed with each
// of their states.
constexpr uint16_t LockStates[] = {0, x11keys::Lock, x11keys::Mod2, x11keys::Lock | x11keys::Mod2};

} // namespace

struct X11Hotkey::Impl : x11keys::Display
{
    QSocketNotifier* notifier = nullptr;
    std::vector<xcb_keycode_t> codes;
    uint16_t modifiers = 0;
};

X11Hotkey::X11Hotkey(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
}

X11Hotkey::~X11Hotkey()
{
    // open destroys the object after a failed connect too, and conn is null then.
    if (d->conn) {
        ungrab();
    }
}

std::unique_ptr<X11Hotkey> X11Hotkey::open(QObject* parent)
{
    std::unique_ptr<X11Hotkey> hotkey(new X11Hotkey(parent));
    if (!hotkey->d->connect()) {
        return nullptr;
    }
    hotkey->d->reloadKeymap();
    hotkey->d->notifier =
        new QSocketNotifier(xcb_get_file_descriptor(hotkey->d->conn), QSocketNotifier::Read, hotkey.get());
    connect(hotkey->d->notifier, &QSocketNotifier::activated, hotkey.get(), &X11Hotkey::readEvents);
    return hotkey;
}

void X11Hotkey::ungrab()
{
    // Works from the recorded codes and modifiers, so it must run before either is overwritten.
    // With no codes it sends no ungrab requests.
    for (xcb_keycode_t code : d->codes) {
        for (uint16_t lock : LockStates) {
            xcb_ungrab_key(d->conn, code, d->root, uint16_t(d->modifiers | lock));
        }
    }
    d->codes.clear();
    xcb_flush(d->conn);
}

X11Hotkey::Grab X11Hotkey::setKey(bool hasKey, QKeyCombination key)
{
    ungrab();
    if (!hasKey) {
        return Grab::Ok;
    }
    const x11keys::Grab grab = x11keys::grabFor(key);
    if (!grab.keysym) {
        return Grab::Invalid;
    }
    // The server may have changed its keyboard map since the last grab.
    d->reloadKeymap();
    // One keysym can sit on several keycodes, and each of them has to be grabbed. The list ends
    // with XCB_NO_SYMBOL and is ours to free.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(d->symbols, grab.keysym);
    if (!codes) {
        return Grab::Invalid;
    }
    std::vector<xcb_keycode_t> found;
    for (xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c) {
        found.push_back(*c);
    }
    std::free(codes);
    if (found.empty()) {
        return Grab::Invalid;
    }
    // The requests all go out before the first check, so that the checks need not wait for the
    // server once per grab. Two keycodes make 2 x 4 = 8 requests.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : found) {
        for (uint16_t lock : LockStates) {
            cookies.push_back(xcb_grab_key_checked(d->conn, 1, d->root, uint16_t(grab.modifiers | lock), code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool taken = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(d->conn, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    // Recorded even when some grabs failed: the ungrab below needs these fields to release the
    // ones that succeeded.
    d->codes = found;
    d->modifiers = grab.modifiers;
    if (taken) {
        // Half a grab would take the key from its owner in some lock states only.
        ungrab();
        qCWarning(lcHotkey) << "the hotkey is held by another program";
        return Grab::Taken;
    }
    return Grab::Ok;
}

void X11Hotkey::readEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(d->conn)) {
        // The top bit marks an event sent through SendEvent; the type is in the lower seven.
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_KEY_PRESS) {
            Q_EMIT pressed();
        } else if (type == XCB_MAPPING_NOTIFY) {
            xcb_refresh_keyboard_mapping(d->symbols, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        }
        std::free(event);
    }
    if (xcb_connection_has_error(d->conn)) {
        // The server is gone; Qt ends the program itself then.
        d->notifier->setEnabled(false);
    }
}
