#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

class Ask;
class DateWindowService;
class HistoryWindowService;
class InstanceLock;
class JournalService;
class Settings;
class Tray;
struct HistoryState;
struct WindowState;

// A data file that was not written at exit, and why.
struct FileFailure
{
    QString file;
    QString reason;
    // Not written on purpose: its read failed at start, and the user was told then.
    bool unread = false;
};

// What the exit paths do to the running program; the App gives the real
// windows and the real end of the process, tests recorders.
class ExitActions
{
public:
    /** Stops the clipboard watch and every timer, so that nothing else runs. */
    virtual void stopEverything() = 0;
    virtual void hideMain() = 0;
    /** Hides every window of the program. */
    virtual void hideAllWindows() = 0;
    /** Writes the palette, settings and history files, in that order. */
    virtual QList<FileFailure> writeFiles() = 0;
    /** The tray menu at a screen position. */
    virtual void popupTrayMenu(const QPoint& globalPos) = 0;
    /** Ends the process at once, from however deep inside nested event loops. */
    virtual void endProcess(int exitCode) = 0;

protected:
    ~ExitActions() = default;
};

// Hiding to the tray and the ways to end the program: the hide button, the
// close box, save and exit, exit without saving.
class Exits : public QObject
{
    Q_OBJECT
public:
    enum class Origin {
        // The user chose to end (tray menu, Shift + the hide button).
        User,
        // Signals, logout: nobody is there to read a message.
        Outside,
    };

    // The mouse buttons and shift states a press reports.
    static constexpr int LeftButton = 1;
    static constexpr int RightButton = 2;
    static constexpr int ShiftMask = 1;
    static constexpr int CtrlMask = 2;
    static constexpr int AltMask = 4;

    Exits(const Settings& settings, HistoryState& historyState, WindowState& windows, Ask& ask, Tray& tray,
          ExitActions& actions, HistoryWindowService& history, DateWindowService& dateWindow, JournalService& journal,
          InstanceLock& instance, QObject* parent = nullptr);

    /** The Click of `b_end`: hides the main window to the tray. */
    void endButtonClicked();
    /** The MouseDown of `b_end`. True when the press opened a question or a menu and
     *  so is used up: the click that would follow must not hide the window too. */
    bool endButtonPressed(int button, int shift, const QPoint& globalPos);
    /** The close box of `F_main`: hides and refuses the close. */
    void closeBoxPressed();

    /** Writes the three files, removes the tray icon and ends the process. A second
     *  request while a failure message is open ends at once. */
    void SaveAllAndEnd(Origin origin = Origin::User);
    /** Asks; Cancel hides the main window, OK ends without writing anything. */
    void exitWithoutSaving();

    static QString saveQuestion();
    static QString noSaveQuestion();
    static QString failureMessage(const QList<FileFailure>& failures);

private:
    void hideSideWindows();
    void releaseInstance();
    void end(int exitCode);

    const Settings& m_settings;
    HistoryState& m_historyState;
    WindowState& m_windows;
    Ask& m_ask;
    Tray& m_tray;
    ExitActions& m_actions;
    HistoryWindowService& m_history;
    DateWindowService& m_dateWindow;
    JournalService& m_journal;
    InstanceLock& m_instance;
    bool m_ending = false;
    bool m_released = false;
};
