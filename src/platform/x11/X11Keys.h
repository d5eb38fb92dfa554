#pragma once

#include <QKeyCombination>

#include <cstdint>

struct xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace x11keys {

// X modifier masks as the core protocol numbers them.
constexpr uint16_t Shift = 1 << 0;
constexpr uint16_t Lock = 1 << 1;
constexpr uint16_t Control = 1 << 2;
constexpr uint16_t Mod1 = 1 << 3; // Alt
constexpr uint16_t Mod2 = 1 << 4; // Num Lock
constexpr uint16_t Mod4 = 1 << 6; // Super

struct Grab
{
    uint32_t keysym = 0;
    uint16_t modifiers = 0;
};

/** The keysym and modifier mask of one Qt key combination; keysym 0 when the
 *  key has none we know or the combination is a modifier alone. */
Grab grabFor(QKeyCombination key);

/** A connection of its own to the display in DISPLAY, the root window of its
 *  default screen and the keyboard map; both are let go with it. */
struct Display
{
    Display() = default;
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    /** False when there is no display to reach; `conn` stays null then. */
    bool connect();
    /** Reads the keyboard map anew: the server may have changed it. */
    void reloadKeymap();

    xcb_connection_t* conn = nullptr;
    uint32_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;
};

} // namespace x11keys
