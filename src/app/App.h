#pragma once

#include "core/ClipboardWatch.h"
#include "core/Session.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <QWidget>

class MainWindow;
class QAction;
class QMenu;

// The running program: the session, the watch, the main window and the tray
// menu. Each subsystem attaches its own windows and behaviour to it.
class App : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* Version = "0.04";
    // How much of the Now and Ago texts their labels lay out.
    static constexpr int LabelPrefix = 200;

    explicit App(const Platform& platform, QObject* parent = nullptr);
    ~App() override;

    /** Loads the data, records the clipboard text, registers the tray icon,
     *  hides the main window and starts the watch. */
    void StartUp();

    Session& session() { return m_session; }
    ClipboardWatch& watch() { return m_watch; }
    MainWindow* F_main() const { return m_main; }
    QMenu* mnuTray() const { return m_mnuTray; }

    /** A left press on the tray icon: the main window shown, on top when asked. */
    void trayLeftPressed();
    /** A right press on the tray icon: the tray menu at `pos`. */
    void trayRightPressed(const QPoint& pos);
    /** The tray menu at `pos`, as a modal pop-up. */
    void popupTrayMenu(const QPoint& pos);
    /** The windows the subsystems create register by object name, so that
     *  another subsystem (the settings file placing f_ITIRAN) can find them. */
    void registerWindow(QWidget* window);
    QWidget* window(const QString& objectName) const;

    /** Shows the main window as the second start of the same folder asks. */
    void raiseMainWindow();

private:
    void buildTrayMenu();
    void attachSubsystems();

    Session m_session;
    ClipboardWatch m_watch;
    MainWindow* m_main = nullptr;
    QMenu* m_mnuTray = nullptr;
    QList<QPointer<QWidget>> m_windows;
};
