#pragma once

#include "core/ClipboardWatch.h"
#include "core/Exits.h"
#include "app/Session.h"

#include <QObject>

#include <memory>

class AlarmClock;
class AlarmDialog;
class AlarmNotification;
class DataStore;
class DateStamp;
class EntryEditor;
class HelpOwner;
class HistoryOps;
class HistoryWindow;
class KeyboardAccess;
class MainWindow;
class NowAgoControls;
class PaletteControls;
class QMenu;
class SettingsDialog;

// The running program, built and wired in one place: the session over the
// platform, the watch, every window and the unit behind it, each handed the
// services it uses, in start-up order; then the tray menu.
class App : public QObject, private ExitActions
{
    Q_OBJECT
public:
    static constexpr const char* Version = NUREVO_VERSION;
    // How much of the Now and Ago texts their labels lay out.
    static constexpr int LabelPrefix = 200;
    // How long a start without a tray waits for one before it shows its window.
    static constexpr int NoTrayGraceMs = 2000;

    explicit App(const Platform& platform, QObject* parent = nullptr);
    ~App() override;

    /** Loads the data, records the clipboard text, registers the tray icon,
     *  hides the main window and starts the watch; then the keyboard's way in. */
    void StartUp();

    Session& session() { return m_session; }
    ClipboardWatch& watch() { return m_watch; }
    MainWindow* F_main() const { return m_main; }
    QMenu* mnuTray() const { return m_mnuTray; }

    // The units, as the runner and the tests reach them.
    Exits& exits() { return *m_exits; }
    DataStore& dataStore() { return *m_dataStore; }
    DateStamp& dateStamp() { return *m_dateStamp; }
    HistoryWindow* f_ITIRAN() const { return m_historyWindow; }
    SettingsDialog* f_SETTEI();
    AlarmDialog* al_Form();
    /** Built at its first use: the first alarm that rings. */
    AlarmNotification* f_Alarm();
    /** Built at the end of StartUp. */
    KeyboardAccess& keyboard() { return *m_keyboard; }

    /** A left press on the tray icon: the main window shown, on top when asked. */
    void trayLeftPressed();
    /** A right press on the tray icon: the tray menu at `pos`. */
    void trayRightPressed(const QPoint& pos);
    /** The tray menu at `pos`, as a modal pop-up. */
    void popupTrayMenu(const QPoint& pos) override;

    /** What a start on a desktop without a tray says once. */
    static QString noTrayMessage();

    /** Shows the main window as the second start of the same folder asks. */
    void raiseMainWindow();

private:
    class AlarmView;
    void showMainOnTop();
    void buildPalette();
    void buildHistory();
    void buildDateStamp();
    void buildSettings();
    void buildAlarm();
    // Timer1 for just past the next minute's start.
    void armClock();
    void buildExits();
    void buildKeyboard();
    void buildTrayMenu();

    // What the exits do to the running program.
    void stopEverything() override;
    void hideMain() override;
    void hideAllWindows() override;
    QList<FileFailure> writeFiles() override;
    void endProcess(int exitCode) override;

    Session m_session;
    InstanceLock& m_instance;
    ClipboardWatch m_watch;
    MainWindow* m_main = nullptr;
    EntryEditor* m_editor = nullptr;
    PaletteControls* m_palette = nullptr;
    DateStamp* m_dateStamp = nullptr;
    HistoryOps* m_historyOps = nullptr;
    HistoryWindow* m_historyWindow = nullptr;
    NowAgoControls* m_nowAgo = nullptr;
    SettingsDialog* m_settings = nullptr;
    HelpOwner* m_help = nullptr;
    AlarmNotification* m_notification = nullptr;
    // What the alarm check drives; it builds the notification when one rings.
    std::unique_ptr<AlarmView> m_alarmView;
    AlarmClock* m_alarmClock = nullptr;
    AlarmDialog* m_alarmDialog = nullptr;
    DataStore* m_dataStore = nullptr;
    Exits* m_exits = nullptr;
    KeyboardAccess* m_keyboard = nullptr;
    QMenu* m_mnuTray = nullptr;
};
