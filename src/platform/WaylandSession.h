#pragma once

// How the program meets a Wayland session.
//
// Its windows run on Qt's native Wayland plugin where the compositor offers a
// data-control protocol (wlroots compositors such as sway, KWin), so that no X
// server is needed there; through XWayland where it offers none (GNOME): there
// only an X11 client can follow the clipboard without having the focus.

/** Whether the program runs in a Wayland session (WAYLAND_DISPLAY is set). */
bool isWaylandSession();

/** Chooses Qt's platform plugin as above; call it before QApplication exists.
 *  A QT_QPA_PLATFORM the user set is left alone. */
void choosePlatformPlugin();

/** Whether a window can learn where it is. Not on Qt's Wayland plugin: there the
 *  compositor alone places windows and a window reads its position as 0, 0. */
bool windowPositionsKnown();
