#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// f_HELP: the help text in a box the user may scroll (and edit; nothing keeps
// the edits), "Ｏ　Ｋ" under it. The window can be made no smaller than the
// target's 2000 × 2000 twips, frame included.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    // The designed client area, in twips.
    static constexpr int ClientWidth = 6165;
    static constexpr int ClientHeight = 5715;
    // The smallest outer size, in twips.
    static constexpr int MinOuter = 2000;

    explicit HelpWindow(QWidget* parent = nullptr);

    /** The smallest client area, in pixels. */
    static QSize minimumClient();

    /** The text with its CR LF line ends, as it was put into the box. */
    void setHelpText(const QString& text);
    const QString& helpText() const { return m_text; }
    /** Closed with the close box: the next use builds the window anew. */
    bool closed() const { return m_closed; }

    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyResizeRule();

    QString m_text;
    bool m_closed = false;
};
