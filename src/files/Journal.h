#pragma once

#include "files/SettingsFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class Session;

// The recovery journal beside the data files. The data files are written only
// at exit, so a crash or a power cut would lose every change of the run; the
// journal holds the three files' contents as they would be written now,
// replaced atomically about a second after each change. It goes away when the
// exit wrote all three files, or when the user ends without saving.
class Journal : public QObject
{
    Q_OBJECT
public:
    static constexpr int DebounceMs = 1000;

    static QString fileName();
    /** The mode of the journal beside the history file at `historyPath`. */
    static int modeFor(const QString& historyPath);

    // The three files' texts, as their writers would write them now.
    using Texts = std::array<QString, 3>;
    static Texts texts(const Session& session, const settingsfile::Windows& windows);
    /** The three files' bytes, each as its writer makes it, in one container. */
    static QByteArray container(const Texts& texts);
    /** Runs the three readers on a snapshot, in the order of the files; false when
     *  the container is damaged (nothing is applied then). */
    static bool restore(const QByteArray& data, Session& session, const settingsfile::Effects& effects);

    Journal(Session& session, std::function<settingsfile::Windows()> windows, QObject* parent = nullptr);

    /** Starts writing after changes: the models say when they change, the App
     *  when a window whose place is stored moved. */
    void start();
    void stop();
    /** Something may have changed: write within about a second. */
    void markDirty();
    /** Writes now if the contents differ from the last write or that write failed.
     *  The encoding and the write of a large history run off the UI thread, in order. */
    void writeNow();
    /** Waits for the writes already started. */
    void waitForWrites();
    /** Removes the journal file. */
    void remove();

private:
    Session& m_session;
    std::function<settingsfile::Windows()> m_windows;
    QTimer m_timer;
    QThreadPool m_writer;
    QString m_path;
    Texts m_written;
    bool m_historyChanged = true;
    // Set by the writer thread: the last write did not reach the disk, so the
    // same contents must be written again.
    std::shared_ptr<std::atomic<bool>> m_failed = std::make_shared<std::atomic<bool>>(false);
    bool m_running = false;
};
