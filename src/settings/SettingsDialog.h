#pragma once

#include "core/Settings.h"

#include <QDialog>

#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Ask;
class HistoryList;
class MainHeightService;
class NestingGuard;
struct HistoryState;

// f_SETTEI: the user options. The controls show the Settings and
// write every change into them at once; "設定の更新" checks and applies the
// history limit and the main window's height. It is left only through that
// check: the close box and Esc run it too.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // The designed client area, in twips.
    static constexpr int ClientWidth = 5790;
    static constexpr int ClientHeight = 6645;

    SettingsDialog(Settings& settings, HistoryState& state, HistoryList& history, NestingGuard& guard, Ask& ask,
                   MainHeightService& mainHeight, QWidget* parent = nullptr);

    /** Shows the options as they stand now. */
    void showModel();
    /** Shows the dialog modally until the check lets it hide. */
    void showModal();

    QLabel* Label1 = nullptr;
    QCheckBox* W_temae_CHK = nullptr;
    QCheckBox* NO_Scr_Save_CHK = nullptr;
    QCheckBox* Right_CHK = nullptr;
    QCheckBox* NoHideRIREKI_CHK = nullptr;
    QCheckBox* icon_MESS_CHK = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* rireki_MAX = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* b_OK = nullptr;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm();
    QCheckBox* checkBox(const char* name, const QString& caption, int top, int width, int height, int Settings::*field);

    Settings& m_settings;
    HistoryState& m_state;
    HistoryList& m_history;
    NestingGuard& m_guard;
    Ask& m_ask;
    MainHeightService& m_mainHeight;
    std::vector<std::pair<QCheckBox*, int Settings::*>> m_checks;
    bool m_loading = false;
};
