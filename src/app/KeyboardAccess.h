#pragma once

#include "core/ExtraSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class App;
class ExtraSettingsDialog;
class GlobalHotkey;
class PaletteKeyboard;
class PasteBack;

// The way in from the keyboard: the hotkey (or `nurevo --popup`) brings the
// main window to the pointer, its keys choose, and with the paste option a
// snippet chosen by its key is pasted into the window the user came from.
// Owns the options of 拡張設定 and their file.
class KeyboardAccess : public QObject
{
    Q_OBJECT
public:
    KeyboardAccess(App& app, std::unique_ptr<GlobalHotkey> hotkey, std::unique_ptr<PasteBack> paste);
    ~KeyboardAccess() override;

    /** The palette at the pointer, focused, as the hotkey brings it. */
    void popup();
    /** Grabs the stored hotkey; says once when another program holds it. */
    void grabHotkey();
    /** 拡張設定, modally. */
    void showExtraSettings();

    const ExtraSettings& settings() const { return m_settings; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool apply(const ExtraSettings& edited);
    void placeAtPointer();

    App& m_app;
    std::unique_ptr<GlobalHotkey> m_hotkey;
    std::unique_ptr<PasteBack> m_paste;
    PaletteKeyboard* m_keys = nullptr;
    ExtraSettings m_settings;
    QPointer<ExtraSettingsDialog> m_dialog;
    bool m_canGrab = true;
    // The window is up through the hotkey: a key choice goes back where the user was.
    bool m_fromHotkey = false;
    bool m_pastePending = false;
    QString m_pasteText;
};
