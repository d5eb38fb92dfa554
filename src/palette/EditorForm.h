#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class Ask;
class Clock;
class FileDialogs;
struct PaletteState;

// EDIT_form, the entry editor: a text box, OK, "やめた！" and the export.
// It ends a showing in four ways: OK, "やめた！", a right press on its
// background (both as a cancel) and the close box, which destroys it.
class EditorForm : public QDialog
{
    Q_OBJECT
public:
    // The designed client area and frame position, in twips.
    static constexpr int ClientWidth = 7200;
    static constexpr int ClientHeight = 1575;
    static constexpr int DesignLeft = 480;
    static constexpr int DesignTop = 3360;

    EditorForm(PaletteState& state, Clock& clock, FileDialogs& dialogs, Ask& ask, QWidget* parent = nullptr);

    /** The text under edit, in and out. */
    void setText(const QString& text);
    QString text() const;

    /** True once the close box ended a showing; the window is then dropped. */
    bool closedByBox() const { return m_closedByBox; }

    QLabel* Label1 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* b_OK = nullptr;
    QPushButton* b_ESC = nullptr;
    QPushButton* b_Chg_NameSAVE = nullptr;

public Q_SLOTS:
    // Esc lands here: it does nothing in this editor.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ok();
    void cancel();
    void layOut();

    PaletteState& m_state;
    Clock& m_clock;
    FileDialogs& m_dialogs;
    Ask& m_ask;
    QString m_original;
    QString m_shownRaw;
    bool m_closedByBox = false;
};
