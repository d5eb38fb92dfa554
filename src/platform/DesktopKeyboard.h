#pragma once

#include "platform/GlobalHotkey.h"
#include "platform/PasteBack.h"

#include <memory>

/** The hotkey of this desktop: grabbed from the X server on X11; on Wayland
 *  through the desktop portal's global shortcuts where it offers them; else
 *  none, and the desktop's own shortcut settings run `nurevo --popup`. */
std::unique_ptr<GlobalHotkey> createGlobalHotkey(QObject* parent = nullptr);
/** A key in the desktop portal's shortcut form, as the portal takes it ("CTRL+ALT+v"). */
QString portalTrigger(QKeyCombination key);
/** Paste-back: typed through XTEST on X11; elsewhere the text only stays on
 *  the clipboard. */
std::unique_ptr<PasteBack> createPasteBack(QObject* parent = nullptr);
