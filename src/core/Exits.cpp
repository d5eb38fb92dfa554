/*
 * Turns a press on the hide button or the close box into hiding to the tray, or into the end of
 * the process. Both exits stop the rest of the program and take the tray icon away before `end`,
 * which gives up the instance lock and ends the process; they differ in whether the files are
 * written. m_ending and m_released let the save exit be entered again while its failure message is
 * open.
 */
#include "core/Exits.h"

#include "core/AppState.h"
#include "core/Ask.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "platform/InstanceLock.h"
#include "platform/Tray.h"

#include <cstdio>

Exits::Exits(const Settings& settings, HistoryState& historyState, WindowState& windows, Ask& ask, Tray& tray,
             ExitActions& actions, HistoryWindowService& history, DateWindowService& dateWindow, JournalService& journal,
             InstanceLock& instance, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_historyState(historyState)
    , m_windows(windows)
    , m_ask(ask)
    , m_tray(tray)
    , m_actions(actions)
    , m_history(history)
    , m_dateWindow(dateWindow)
    , m_journal(journal)
    , m_instance(instance)
{
}

QString Exits::saveQuestion()
{
    return QStringLiteral("【常駐解除】\r\n\r\n"
                          "この作業により、通常通り変更を保存して、常駐を解除後、終了します。\r\n"
                          "よろしいですか？");
}

QString Exits::noSaveQuestion()
{
    return QStringLiteral("【変更を保存せず終了】\r\n\r\n"
                          "この作業により、起動開始からの設定やボタンの内容変更を保存しないで、終了します。\r\n"
                          "よろしいですか？");
}

QString Exits::failureMessage(const QList<FileFailure>& failures)
{
    QString text = QStringLiteral("【保存できませんでした】\r\n\r\n"
                                  "次のファイルを書き込めませんでした。以前の内容のまま残っています。\r\n");
    for (const FileFailure& f : failures) {
        text += QStringLiteral("\r\n　") + f.file;
    }
    text += QStringLiteral("\r\n\r\nこのまま終了します。");
    return text;
}

void Exits::hideSideWindows()
{
    // The history window stays open when this option is checked; the other two are hidden either
    // way.
    if (!Settings::checked(m_settings.NoHideRIREKI_CHK)) {
        m_historyState.ItiranShown = false;
        m_history.CloseHistory();
    }
    m_windows.DataShown = false;
    m_dateWindow.hideDateWindow();
}

void Exits::endButtonClicked()
{
    hideSideWindows();
    m_actions.hideMain();
}

bool Exits::endButtonPressed(int button, int shift, const QPoint& globalPos)
{
    if (button == RightButton) {
        m_actions.popupTrayMenu(globalPos);
        return true;
    }
    if (button != LeftButton) {
        return false;
    }
    // The state is compared whole, so Shift+Ctrl (3) is not taken for Shift (1), and Shift+Alt (5)
    // matches neither and falls through to false.
    if (shift == (ShiftMask | CtrlMask)) {
        exitWithoutSaving();
        return true;
    }
    if (shift == ShiftMask) {
        if (m_ask.messageBox(saveQuestion(), 33) == 1) {
            SaveAllAndEnd(Origin::User);
        }
        return true;
    }
    return false;
}

void Exits::closeBoxPressed()
{
    endButtonClicked();
}

void Exits::releaseInstance()
{
    // SaveAllAndEnd may release before its message, and `end` asks again; the flag lets the lock
    // go just once.
    if (!m_released) {
        m_instance.release();
    }
    m_released = true;
}

void Exits::end(int exitCode)
{
    releaseInstance();
    // endProcess ends the process at once, so what is still buffered goes out first.
    std::fflush(stdout);
    std::fflush(stderr);
    m_actions.endProcess(exitCode);
}

void Exits::SaveAllAndEnd(Origin origin)
{
    if (m_ending) {
        // The files are written; only the failure message was still open.
        end(1);
        return;
    }
    // Set before the work starts, so that a second request during the message box does not write
    // the files again.
    m_ending = true;
    m_actions.stopEverything();
    m_historyState.ItiranShown = false;
    m_history.CloseHistory();
    // The journal first: should a file fail, the next start recovers from it.
    m_journal.flushJournal();
    const QList<FileFailure> failures = m_actions.writeFiles();
    // An unread file counts as a failure here too, so the journal stays, though further down it
    // neither opens the message nor makes the exit code 1.
    if (failures.isEmpty()) {
        m_journal.removeJournal();
    }
    m_tray.remove();
    for (const FileFailure& f : failures) {
        std::fprintf(stderr, "nurevo: could not write %s: %s\n", qPrintable(f.file), qPrintable(f.reason));
    }
    QList<FileFailure> shown;
    for (const FileFailure& f : failures) {
        if (!f.unread) {
            shown.append(f);
        }
    }
    if (!shown.isEmpty() && origin == Origin::User) {
        m_actions.hideAllWindows();
        // The files are final now: a second start may take over while the message is open.
        releaseInstance();
        m_ask.messageBox(failureMessage(shown), 16);
    }
    end(shown.isEmpty() ? 0 : 1);
}

void Exits::exitWithoutSaving()
{
    if (m_ask.messageBox(noSaveQuestion(), 33) != 1) {
        m_actions.hideMain();
        return;
    }
    m_actions.stopEverything();
    // The run's changes are dropped; what a recovery restored is in the files already.
    m_journal.removeJournal();
    m_tray.remove();
    end(0);
}
