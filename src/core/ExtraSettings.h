#pragma once

#include <QKeySequence>
#include <QString>

// The options of the keyboard palette, kept apart from the settings of the
// settings dialog so that its file keeps its fixed lines.
struct ExtraSettings
{
    enum class PasteKey { Auto, CtrlV, ShiftInsert };

    static QString defaultHotKey() { return QStringLiteral("Ctrl+Alt+V"); }

    /** Whether `hotKey` (portable text; empty for none) may be a hotkey: one
     *  key with Ctrl, Alt or Super (Shift alone does not count), or a function
     *  key. A key that types in other programs would be taken from all of them. */
    static bool canBeHotKey(const QString& hotKey)
    {
        if (hotKey.isEmpty()) {
            return true;
        }
        const QKeySequence seq = QKeySequence::fromString(hotKey, QKeySequence::PortableText);
        if (seq.count() != 1) {
            return false;
        }
        const QKeyCombination key = seq[0];
        const Qt::Key k = key.key();
        if (k == Qt::Key_unknown || k == 0 || k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt ||
            k == Qt::Key_Meta || k == Qt::Key_AltGr || k == Qt::Key_Super_L || k == Qt::Key_Super_R) {
            return false;
        }
        if (key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return true;
        }
        return k >= Qt::Key_F1 && k <= Qt::Key_F35;
    }

    // The hotkey in QKeySequence's portable text; empty for none.
    QString hotKey = defaultHotKey();
    // After a choice from the hotkey palette, paste into the window the user came from.
    bool pasteBack = false;
    PasteKey pasteKey = PasteKey::Auto;
    // The data folder is shared with other machines: each keeps its own history.
    bool sharedFolder = false;
    // The history is shared too: one history file, each machine's new entries merged in.
    bool sharedHistory = false;

    bool operator==(const ExtraSettings& o) const
    {
        return hotKey == o.hotKey && pasteBack == o.pasteBack && pasteKey == o.pasteKey && sharedFolder == o.sharedFolder
            && sharedHistory == o.sharedHistory;
    }
};
