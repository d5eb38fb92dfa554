#pragma once

#include <QDialog>

#include <array>

class QComboBox;
class QPushButton;

// The small chooser of 「ボタンに登録…」: which set and which of its ten
// snippet buttons a history entry goes to. Each button shows the first
// characters of what it holds now, so the user sees what is replaced.
class ButtonChooser : public QDialog
{
    Q_OBJECT
public:
    /** `captions[set - 1][button - 1]`: what each button shows now. */
    ButtonChooser(const std::array<std::array<QString, 10>, 4>& captions, int set, QWidget* parent = nullptr);

    int set() const;
    int button() const;

    QComboBox* cmb_SET = nullptr;
    QComboBox* cmb_BUTTON = nullptr;
    QPushButton* b_OK = nullptr;
    QPushButton* b_CANCEL = nullptr;

private:
    void fillButtons();

    std::array<std::array<QString, 10>, 4> m_captions;
};
