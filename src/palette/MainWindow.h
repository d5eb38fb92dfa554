#pragma once

#include "palette/SetButtons.h"

#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// F_main, the palette window: set and snippet buttons, Now and Ago, the clock,
// the buttons that open the other windows, and the hover strip. Behaviour is
// attached by the subsystems that own each control; this class lays them out.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // The designed client area, in twips.
    static constexpr int ClientWidth = 7245;
    static constexpr int ClientHeight = 1260;

    // The client heights of the two button-content display choices, in twips:
    // Option2 shows the hover strip, Option1 (also the minimum) hides it.
    static constexpr int ClientHeightStrip = 1260;
    static constexpr int ClientHeightShort = 945;
    // strip height = client height - StripOffset.
    static constexpr int StripOffset = 1040;
    // At most this much of a text is laid out in the strip.
    static constexpr int StripMaxChars = 2000;
    static constexpr int StripMaxLines = 60;

    explicit MainWindow(QWidget* parent = nullptr);

    /** The height that the button-content display choice gives. */
    void applyHeight(bool option2);
    /** Shows `text` in the hover strip, as plain text, by a bounded prefix. */
    void setStripText(const QString& text);
    /** The red line from x1 to x2 (twips) along the top edge. */
    void placeLine1(int x1, int x2);
    /** Every control that has a hover text, in creation order. */
    QList<QWidget*> controls() const;

    QPushButton* seting(int i) const { return m_seting.at(i - 1); }
    QPushButton* command(int i) const { return m_command.at(i - 1); }
    QPushButton* b_itiran() const { return m_b_itiran; }
    QPushButton* b_help() const { return m_b_help; }
    QPushButton* b_SETTEI() const { return m_b_SETTEI; }
    QPushButton* b_end() const { return m_b_end; }
    QPushButton* b_Now() const { return m_b_Now; }
    QPushButton* b_Aao() const { return m_b_Aao; }
    QLabel* l_Now() const { return m_l_Now; }
    QLabel* l_Ago() const { return m_l_Ago; }
    QPushButton* b_Time() const { return m_b_Time; }
    QPushButton* b_HIDUKE() const { return m_b_HIDUKE; }
    QLabel* l_NAIYO() const { return m_l_NAIYO; }
    QFrame* Line1() const { return m_Line1; }
    QTimer* Timer1() const { return m_Timer1; }

Q_SIGNALS:
    /** Right button pressed on the window's own surface. */
    void backgroundRightPressed(const QPoint& globalPos);
    /** Mouse moved over the window's own surface (not over a control). */
    void backgroundMouseMoved();
    /** The close box or the system menu asked to close the window. */
    void closeBoxPressed();
    /** The window moved; its place is stored at exit. */
    void moved();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    std::array<QPushButton*, setbuttons::Count> m_seting{};
    QPushButton* m_b_itiran = nullptr;
    QPushButton* m_b_help = nullptr;
    QPushButton* m_b_SETTEI = nullptr;
    QPushButton* m_b_end = nullptr;
    QPushButton* m_b_Now = nullptr;
    QPushButton* m_b_Aao = nullptr;
    QLabel* m_l_Now = nullptr;
    QLabel* m_l_Ago = nullptr;
    QPushButton* m_b_Time = nullptr;
    QPushButton* m_b_HIDUKE = nullptr;
    QLabel* m_l_NAIYO = nullptr;
    QFrame* m_Line1 = nullptr;
    QTimer* m_Timer1 = nullptr;
    std::array<QPushButton*, 10> m_command{};
    void fitStrip();
};
