#pragma once

#include "files/FileIdentity.h"
#include "files/SettingsFile.h"
#include "files/Stored.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class Journal;

// Watches the palette and settings files while the program runs. When another hand
// saves one (a sync engine bringing another machine's save), it is read again once it
// has settled and is whole, and merged slot by slot against the version this run
// continues from: a change made only there is taken, a change made here is kept, and
// where both changed one slot, ours stays and theirs is kept beside the file. When the
// history is shared too, its file is watched as well and the entries the other side
// added are merged in (outsidemerge::history).
class OutsideChanges : public QObject
{
    Q_OBJECT
public:
    // A file is read again this long after the last change seen of it.
    static constexpr int SettleMs = 300;
    // In a shared folder, the palette and settings files are written this long after a change.
    static constexpr int ShareDelayMs = 2000;
    // How often a file that is not whole yet is read again before waiting for its next change.
    static constexpr int Retries = 20;

    OutsideChanges(const datafiles::Target& models, Journal& journal, std::function<settingsfile::Windows()> windows,
                   QObject* parent = nullptr);

    /** Start-up is done: the files as they stand now are the versions the run
     *  continues from (files in `unread` are left alone), and watching begins.
     *  With `shareHistory` the history file is watched and merged too. */
    void start(const QString& folder, const QStringList& unread, const settingsfile::Effects& effects,
               bool shareHistory = false);
    /** Reads `part` again when it changed on disk and merges it. With `final` (the exit
     *  save is about to write it) a version that does not settle soon is kept aside
     *  whole, since ours then replaces it. False when it has not settled (read later). */
    bool check(int part, bool final = false);
    /** The folder is shared with other machines: a change of the palette or the
     *  settings is written to its file soon (merged first), not only at exit, so that
     *  the others get it while both run. It begins by itself when another machine's
     *  lock or journal shows up in the folder. */
    void shareChanges();
    bool sharing() const { return m_sharing; }

Q_SIGNALS:
    /** Something the user must hear of: a merge kept their version aside. */
    void notice(const QString& text);
    /** The models took something of their version of `part`. */
    void merged(int part);

private:
    enum class Got { Same, Missing, Unsettled, Changed };
    struct Known
    {
        FileIdentity identity;
        QByteArray bytes;
        bool watched = false;
        // What this run wrote to the file last: our own version is no one else's
        // save, and does not become the base (which stays what both sides last agreed on).
        FileIdentity own;
        // The history: the entries of the base, and ours as they were right after the
        // last merge (what has not changed here since may take the other side's order).
        QStringList entries;
        QStringList after;
    };
    Got read(int part, FileIdentity* identity, QByteArray* bytes) const;
    void merge(int part, const FileIdentity& identity, const QByteArray& bytes, bool final);
    bool mergeHistory(Known& known, const QByteArray& bytes);
    QString keepAside(int part, const QByteArray& bytes);
    void changed();
    void settle();
    QString path(int part) const;

    datafiles::Target m_models;
    Journal& m_journal;
    std::function<settingsfile::Windows()> m_windows;
    settingsfile::Effects m_effects;
    QString m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    int m_retries = 0;
    QTimer m_share;
    // The files start-up could not read: never written.
    QStringList m_keep;
    bool m_sharing = false;
    bool m_shareHistory = false;
    std::array<Known, 3> m_known;
};
