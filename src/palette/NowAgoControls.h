#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class Clipboard;
class Clock;
class HistoryList;
class HistoryOps;
class NestingGuard;
class NowAgo;
class TrayTip;
struct HistoryState;
class QAction;
class QMenu;
class QPushButton;
class QWidget;

// The models and services the Now and Ago controls work on.
struct NowAgoModels
{
    NowAgo& nowAgo;
    HistoryList& history;
    HistoryState& state;
    Clipboard& clipboard;
    Clock& clock;
    NestingGuard& guard;
    TrayTip& tip;
};

// What the info window shows.
struct NowAgoInfo
{
    QString uptime;
    QString count;
    QString folder;
};

// How the Now and Ago controls show the info window and their pop-up menu.
class NowAgoView
{
public:
    virtual void showInfoWindow(const NowAgoInfo& texts) = 0;
    virtual void popupMenu(const QPoint& globalPos) = 0;

protected:
    ~NowAgoView() = default;
};

// The Now and Ago buttons of the main window: Ago swaps the two texts, Now
// shows the info window, and a Shift or right press reaches the history
// commands for entry 0 (Now) or entry 1 (Ago).
class NowAgoControls : public QObject, private NowAgoView
{
    Q_OBJECT
public:
    /** `menuParent` carries the pop-up menu and the info window, which these
     *  controls show themselves. */
    NowAgoControls(const NowAgoModels& models, HistoryOps& ops, QWidget* menuParent, QObject* parent = nullptr);
    /** The same, with `view` showing the info window and the menu (the menu has no parent). */
    NowAgoControls(const NowAgoModels& models, HistoryOps& ops, NowAgoView& view, QObject* parent = nullptr);
    ~NowAgoControls() override;

    /** Clicks go to ShowInfo and SwapNowAgo; presses are watched here. */
    void attach(QPushButton* b_Now, QPushButton* b_Aao);

    /** The uptime as "８３．４５６ 秒": seconds in full-width digits, three places at most. */
    static QString uptimeText(quint32 ticks);
    /** The history count as "25個". */
    static QString countText(int count);
    NowAgoInfo infoTexts() const;

    /** Click on Now: the Now label re-reads the clipboard, then the info window. */
    void ShowInfo();
    /** Click on Ago: Now and Ago change places and the new Now goes on the clipboard. */
    void SwapNowAgo();

    /** A press on Now or Ago; true when it was taken here and must not reach
     *  the button (a Shift+left press consumes the click that would follow). */
    bool nowPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& globalPos);
    bool agoPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& globalPos);

    QMenu* mnuRIGHT_Button() const { return m_menu; }
    QAction* menuAction(const QString& objectName) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NowAgoControls(const NowAgoModels& models, HistoryOps& ops, QWidget* menuParent, NowAgoView* view, QObject* parent);
    void showInfoWindow(const NowAgoInfo& texts) override;
    void popupMenu(const QPoint& globalPos) override;
    bool pressed(int entry, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& globalPos);

    NowAgoModels m_models;
    HistoryOps& m_ops;
    NowAgoView& m_view;
    QWidget* m_menuParent = nullptr;
    QMenu* m_menu = nullptr;
    bool m_ownsMenu = false;
    QPushButton* m_now = nullptr;
    QPushButton* m_ago = nullptr;
};
