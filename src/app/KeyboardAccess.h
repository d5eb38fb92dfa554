#pragma once

#include "core/ExtraSettings.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class ExtraSettingsDialog;
class GlobalHotkey;
class MainWindow;
class MessageBoxes;
class NestingGuard;
class PaletteKeyboard;
class PasteBack;
struct PaletteState;

// The way in from the keyboard: the hotkey (or `nurevo --popup`) brings the
// main window to the pointer, its keys choose, and with the paste option a
// snippet chosen by its key is pasted into the window the user came from.
// The keys and the paste belong to a window brought up that way only: opened
// from the tray or by a click, the main window is the mouse user's.
// Owns the options of 拡張設定 and their file.
class KeyboardAccess : public QObject
{
    Q_OBJECT
public:
    // What it uses of the program around it.
    struct Services
    {
        MainWindow& main;
        const PaletteState& palette;
        MessageBoxes& boxes;
        NestingGuard& guard;
        // Shows the main window as a left press on the tray icon does.
        std::function<void()> raiseMain;
    };

    /** `settings` as read from their file; `refusedHotKey` a key that file
     *  held and no hotkey may be (said once, at `grabHotkey`). */
    KeyboardAccess(const Services& services, const ExtraSettings& settings, const QString& refusedHotKey,
                   std::unique_ptr<GlobalHotkey> hotkey, std::unique_ptr<PasteBack> paste, QObject* parent = nullptr);
    ~KeyboardAccess() override;

    /** The palette at the pointer, focused, as the hotkey brings it. */
    void popup();
    /** The main window is being shown some other way (the tray, its menu, a
     *  second start): its keys are plain again and nothing is pasted. */
    void shownOtherwise();
    /** Grabs the stored hotkey; says once when another program holds it. */
    void grabHotkey();
    /** 拡張設定, modally. */
    void showExtraSettings();

    const ExtraSettings& settings() const { return m_settings; }
    /** Whether the main window is up through the hotkey or `--popup`. */
    bool fromHotkey() const { return m_fromHotkey; }

    /** Where the palette's client area goes: the pointer over the snippet
     *  buttons' left part, and the whole frame (title bar included) inside
     *  `area` on every edge; at its top left when it is larger than `area`. */
    static QRect placeAt(const QPoint& pointer, const QSize& client, const QMargins& frame, const QRect& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool apply(const ExtraSettings& edited);
    void placeAtPointer();
    void noteFrame();
    void setFromHotkey(bool on);

    Services m_services;
    std::unique_ptr<GlobalHotkey> m_hotkey;
    std::unique_ptr<PasteBack> m_paste;
    PaletteKeyboard* m_keys = nullptr;
    ExtraSettings m_settings;
    // The sharing options act from the next start: this run keeps those it began with.
    const ExtraSettings m_atStart;
    QString m_refusedHotKey;
    QPointer<ExtraSettingsDialog> m_dialog;
    bool m_canGrab = true;
    bool m_toldNotBound = false;
    // The window is up through the hotkey: a key choice goes back where the user was.
    bool m_fromHotkey = false;
    bool m_pastePending = false;
    QString m_pasteText;
    QMargins m_frame; // the window manager's frame, once seen
};
