/*
 * Translates Qt key combinations into X keysyms and modifier masks, and manages the connection,
 * root window and keyboard map that go with them. grabFor keeps no state and needs no server.
 * Display has an order to keep: connect comes first, since reloadKeymap builds the map from the
 * connection, and the destructor frees the map before it disconnects.
 */
#include "platform/x11/X11Keys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace x11keys {

Grab grabFor(QKeyCombination combination)
{
    const int key = combination.key();
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    Grab g;
    if (mods & Qt::ShiftModifier) {
        g.modifiers |= Shift;
    }
    if (mods & Qt::ControlModifier) {
        g.modifiers |= Control;
    }
    if (mods & Qt::AltModifier) {
        g.modifiers |= Mod1;
    }
    if (mods & Qt::MetaModifier) {
        g.modifiers |= Mod4;
    }
    // Letters are tested before the printable range, which covers Qt's capital letter codes too.
    // Ctrl+Shift+V gives keysym 0x76 and the modifiers 1 | 4 = 5.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        g.keysym = uint32_t(key - Qt::Key_A + 'a'); // the unshifted letter names the key
    } else if (key > 0x20 && key < 0x7F) {
        g.keysym = uint32_t(key); // ASCII and Latin-1 keysyms are the characters
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // The function keysyms are consecutive, as are Qt's key codes: F5 is 0xFFBE + 4 = 0xFFC2.
        g.keysym = uint32_t(0xFFBE + (key - Qt::Key_F1));
    } else {
        switch (key) {
        case Qt::Key_Space: g.keysym = 0x20; break;
        case Qt::Key_Insert: g.keysym = 0xFF63; break;
        case Qt::Key_Delete: g.keysym = 0xFFFF; break;
        case Qt::Key_Home: g.keysym = 0xFF50; break;
        case Qt::Key_Left: g.keysym = 0xFF51; break;
        case Qt::Key_Up: g.keysym = 0xFF52; break;
        case Qt::Key_Right: g.keysym = 0xFF53; break;
        case Qt::Key_Down: g.keysym = 0xFF54; break;
        case Qt::Key_PageUp: g.keysym = 0xFF55; break;
        case Qt::Key_PageDown: g.keysym = 0xFF56; break;
        case Qt::Key_End: g.keysym = 0xFF57; break;
        case Qt::Key_Pause: g.keysym = 0xFF13; break;
        case Qt::Key_Print: g.keysym = 0xFF61; break;
        case Qt::Key_Menu: g.keysym = 0xFF67; break;
        case Qt::Key_Tab: g.keysym = 0xFF09; break;
        case Qt::Key_Return: g.keysym = 0xFF0D; break;
        case Qt::Key_Escape: g.keysym = 0xFF1B; break;
        case Qt::Key_Backspace: g.keysym = 0xFF08; break;
        default: break;
        }
    }
    return g;
}

Display::~Display()
{
    if (symbols) {
        xcb_key_symbols_free(symbols);
    }
    if (conn) {
        xcb_disconnect(conn);
    }
}

bool Display::connect()
{
    if (!std::getenv("DISPLAY")) {
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb reports a failed connection through an object in an error state, which still has to be
    // disconnected to free it.
    if (!c || xcb_connection_has_error(c)) {
        if (c) {
            xcb_disconnect(c);
        }
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The screens can only be walked one by one: screenNumber 0 stays on the first, 1 advances
    // once.
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    conn = c;
    root = it.data->root;
    return true;
}

void Display::reloadKeymap()
{
    // The old map is freed first, so this can be called any number of times on one connection.
    if (symbols) {
        xcb_key_symbols_free(symbols);
    }
    symbols = xcb_key_symbols_alloc(conn);
}

} // namespace x11keys
