#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class AlarmCheckService;
class AlarmRows;
class Ask;
class Clock;
class FileDialogs;
class NestingGuard;
struct AlarmState;

// al_Form, the alarm settings dialog. Its controls show the alarm rows and write every change back at once, so the alarm check sees the
// boxes as they stand while the dialog is open.
class AlarmDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 3495;
    static constexpr int ClientHeight = 5670;
    static constexpr int Left = 1200;
    static constexpr int Top = 2610;

    AlarmDialog(AlarmState& state, AlarmRows& rows, Clock& clock, NestingGuard& guard, FileDialogs& dialogs, Ask& ask,
                AlarmCheckService& check, QWidget* parent = nullptr);

    /** The click of the clock button: prepares row 0, shows the dialog modally
     *  until its rows are valid, then runs the alarm check. */
    void OpenAlarmSettings();
    /** Puts the rows into the controls. */
    void showModel();

    QLabel* Label1 = nullptr;
    std::array<QCheckBox*, 6> Check1{};
    QLabel* Label4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* Label5 = nullptr;
    std::array<QLineEdit*, 6> Text1{};
    std::array<QLineEdit*, 6> Text2{};
    QGroupBox* Frame1 = nullptr;
    QLineEdit* wav_NAME = nullptr;
    QPushButton* Wav_OPEN = nullptr;
    QPushButton* Command1 = nullptr;
    QTimer* Timer2 = nullptr;

public Q_SLOTS:
    /** OK, the close box and Esc: closes only when every row is valid. */
    void ApplyAlarmSettings();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillMinutesList();
    void updateLabel4();
    QLineEdit* timeBox(const QString& name, int left, int top);

    AlarmState& m_state;
    AlarmRows& m_rows;
    Clock& m_clock;
    NestingGuard& m_guard;
    FileDialogs& m_dialogs;
    Ask& m_ask;
    AlarmCheckService& m_check;
    bool m_loading = false;
};
