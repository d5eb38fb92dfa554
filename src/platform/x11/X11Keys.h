#pragma once

#include <QKeyCombination>

#include <cstdint>

struct xcb_connection_t;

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

/** A connection of its own to the display in DISPLAY and the root window of
 *  its default screen; a null connection when there is no display to reach. */
struct Display
{
    xcb_connection_t* conn = nullptr;
    uint32_t root = 0;
};
Display connectDisplay();

} // namespace x11keys
