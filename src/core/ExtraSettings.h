#pragma once

#include <QString>

// The options of the keyboard palette, kept apart from the settings of the
// settings dialog so that its file keeps its fixed lines.
struct ExtraSettings
{
    enum class PasteKey { Auto, CtrlV, ShiftInsert };

    static QString defaultHotKey() { return QStringLiteral("Ctrl+Alt+V"); }

    // The hotkey in QKeySequence's portable text; empty for none.
    QString hotKey = defaultHotKey();
    // After a choice from the hotkey palette, paste into the window the user came from.
    bool pasteBack = false;
    PasteKey pasteKey = PasteKey::Auto;
    // The data folder is shared with other machines: each keeps its own history.
    bool sharedFolder = false;

    bool operator==(const ExtraSettings& o) const
    {
        return hotKey == o.hotKey && pasteBack == o.pasteBack && pasteKey == o.pasteKey && sharedFolder == o.sharedFolder;
    }
};
