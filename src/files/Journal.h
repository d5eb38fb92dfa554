#pragma once

#include "files/SettingsFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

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

    /** The three files' bytes, each as its writer makes it, in one container. */
    static QByteArray snapshot(const Session& session, const settingsfile::Windows& windows);
    /** Runs the three readers on a snapshot, in the order of the files; false when
     *  the container is damaged (nothing is applied then). */
    static bool restore(const QByteArray& data, Session& session, const settingsfile::Effects& effects);

    Journal(Session& session, std::function<settingsfile::Windows()> windows, QObject* parent = nullptr);

    /** Starts writing after changes; user input and history changes count. */
    void start();
    void stop();
    /** Something may have changed: write within about a second. */
    void markDirty();
    /** Writes now if the contents differ from the last write. */
    bool writeNow();
    /** Removes the journal file. */
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Session& m_session;
    std::function<settingsfile::Windows()> m_windows;
    QTimer m_timer;
    QByteArray m_written;
    bool m_running = false;
};
