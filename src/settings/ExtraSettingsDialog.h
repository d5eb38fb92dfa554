#pragma once

#include "core/ExtraSettings.h"
#include "platform/Autostart.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QPushButton;

// 拡張設定: the options of the keyboard palette, the hotkey and paste-back.
// OK hands the edited options to `apply`, which takes them into use and
// stores them; the dialog stays open when it refuses (a key another program
// holds), so nothing the user typed is lost.
class ExtraSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    using Apply = std::function<bool(const ExtraSettings&)>;

    ExtraSettingsDialog(Apply apply, QWidget* parent = nullptr);

    /** Shows `settings`; the notes say what this desktop cannot do. */
    void load(const ExtraSettings& settings, bool canGrab, bool canType);
    ExtraSettings edited() const;
    /** What this run shares, chosen at its start: the note compares the boxes with it. */
    void sharingInUse(bool folder, bool history);

    QKeySequenceEdit* HotKey_EDIT = nullptr;
    QPushButton* b_NO_HOTKEY = nullptr;
    QLabel* l_HOTKEY_NOTE = nullptr;
    QCheckBox* PasteBack_CHK = nullptr;
    QComboBox* PasteKey_CMB = nullptr;
    QLabel* l_PASTE_NOTE = nullptr;
    // The user's autostart entry, not a stored option: shown as it is, changed on OK.
    QCheckBox* LoginStart_CHK = nullptr;
    // Read at the next start: the history file is chosen once per run.
    QCheckBox* Shared_CHK = nullptr;
    QCheckBox* SharedHistory_CHK = nullptr;
    // Shown while a sharing box differs from the running choice.
    QLabel* l_SHARED_NOTE = nullptr;
    QPushButton* b_OK = nullptr;
    QPushButton* b_CANCEL = nullptr;

    void accept() override;

private:
    bool applyLoginStart();
    void showSharedNote();

    Apply m_apply;
    Autostart m_autostart;
    bool m_sharedFolder = false;
    bool m_sharedHistory = false;
};
