#pragma once

#include "files/SettingsFile.h"
#include "files/Stored.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// The recovery journal beside the data files. The data files are written only
// at exit, so a crash or a power cut would lose every change of the run; the
// journal holds the three files' contents as they would be written now,
// replaced atomically about a second after each change. It goes away when the
// exit wrote all three files, or when the user ends without saving. A journal
// that start-up finds is restored only when it is newer than every data file,
// and what it restored is written to the files at once; one that is not (older,
// damaged, or not written to every file) is renamed and kept, never deleted.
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
    static Texts texts(const datafiles::Source& source, const settingsfile::Windows& windows);
    /** The three files' bytes, each as its writer makes it, in one container. */
    static QByteArray container(const Texts& texts);
    /** Runs the three readers on a snapshot, in the order of the files; false when
     *  the container is damaged (nothing is applied then). */
    static bool restore(const QByteArray& data, const datafiles::Target& target, const settingsfile::Effects& effects);
    // The three files' bytes, as a journal holds them.
    using Parts = std::array<QByteArray, 3>;
    /** The parts of a journal; nothing when it is damaged. */
    static std::optional<Parts> parse(const QByteArray& data);
    /** Runs the three readers on the parts, in the order of the files. */
    static void apply(const Parts& parts, const datafiles::Target& target, const settingsfile::Effects& effects);
    /** The container of the three files straight into `device`, the history record by
     *  record: the same bytes as container(). */
    static bool write(QIODevice& device, const QString& palette, const QString& settings, const QStringList& history,
                      QString* error = nullptr);

    // What start-up found of the journal a run left behind.
    struct Recovery
    {
        enum Outcome {
            None,            // no journal: the last run ended well
            Restored,        // restored, and written to the data files
            RestoredKept,    // restored, but some data file could not take it: kept as `keptAs`
            SetAsideOlder,   // a data file is newer: not restored, kept as `keptAs`
            SetAsideDamaged, // not a journal: kept as `keptAs`
            Unreadable,      // there, but not readable as a file
        };
        Outcome outcome = None;
        QString keptAs;
        bool restored() const { return outcome == Restored || outcome == RestoredKept; }
    };
    /** Restores the journal in `folder` when it is newer than every data file, and writes
     *  what it restored to the data files at once (except those in `unreadable`, which
     *  are never replaced); a journal that is not restored, or not written to every
     *  file, is renamed and kept, never deleted. */
    static Recovery recover(const QString& folder, const datafiles::Target& target, const settingsfile::Effects& effects,
                            const QStringList& unreadable);

    Journal(const datafiles::Target& models, std::function<settingsfile::Windows()> windows, QObject* parent = nullptr);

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
    datafiles::Target m_models;
    std::function<settingsfile::Windows()> m_windows;
    QTimer m_timer;
    QThreadPool m_writer;
    QString m_path;
    // The small files' texts as last handed to the writer.
    QString m_palette;
    QString m_settings;
    bool m_historyChanged = true;
    // Set by the writer thread: the last write did not reach the disk, so the
    // same contents must be written again.
    std::shared_ptr<std::atomic<bool>> m_failed = std::make_shared<std::atomic<bool>>(false);
    bool m_running = false;
};
