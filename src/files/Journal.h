#pragma once

#include "core/Exits.h"
#include "files/FileIdentity.h"
#include "files/SettingsFile.h"
#include "files/Stored.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include "core/CompactText.h"

#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDir;
struct sqlite3;

// The recovery journal beside the data files: a SQLite database in WAL mode that
// records each change of the run as that change (an entry inserted, replaced,
// moved or removed; a button's text; the settings file's text), so that what it
// writes follows the change and not the size of the history. For each data file
// it holds the version the run continues from (its identity, and the bytes of the
// two small files). Start-up decides file by file: the file is that version: the
// changes are replayed on it; it holds the run's final state already (an exit
// save that was cut short): nothing to do; anything else: the file stays as it
// is and the journal is kept aside for the user. It goes away when the exit
// wrote all three files, or when the user ends without saving.
class Journal : public QObject
{
    Q_OBJECT
public:
    // The changes of about this long go into one transaction.
    static constexpr int DebounceMs = 250;
    // The three data files, in the order they are read and written.
    enum Part { PalettePart = 0, SettingsPart = 1, HistoryPart = 2 };
    static constexpr int Parts = 3;
    using Identities = std::array<FileIdentity, Parts>;

    /** This machine's journal: a folder shared between machines holds one of each. */
    static QString fileName();
    /** The one name older versions gave the journal on every machine. */
    static QString legacyFileName();
    static QString partName(int part);
    /** The mode of the journal beside the history file at `historyPath`. */
    static int modeFor(const QString& historyPath);

    // What start-up found of the journal a run left behind.
    struct Recovery
    {
        enum Outcome {
            None,     // no journal, or one with nothing to replay
            Decided,  // a journal with changes: see the lists
            Damaged,  // not a journal we can read: kept as `keptAs`
            Unreadable, // there, but not a regular file: left alone, no journal this run
            Refused,  // a link, or another user's file: left alone, no journal this run
        };
        Outcome outcome = None;
        // The data files the journal's changes were replayed on (and written to).
        QStringList replayed;
        // The data files that held the run's final state already.
        QStringList finished;
        // The data files changed since the journal's version of them: kept as they
        // are, the journal's changes to them kept in `keptAs`.
        QStringList setAside;
        // The replayed files that could not be written now (the journal keeps them).
        QStringList unwritten;
        QString keptAs;
        bool restored() const { return !replayed.isEmpty(); }
    };

    // The version of a data file the run continues from.
    struct Base
    {
        FileIdentity identity;
        // The entries the history reader gave from it.
        int count = 0;
        // The file's bytes, for the palette and settings files.
        QByteArray bytes;
    };

    Journal(const datafiles::Target& models, std::function<settingsfile::Windows()> windows, QObject* parent = nullptr);
    ~Journal() override;

    /** Start-up, once the data files were read: `read` holds the identity of each
     *  file as it was read, `unread` the files that were not. Opens (or makes) the
     *  journal in `folder`, replays what it holds where the file is its version,
     *  writes those files at once, and records every file's version for this run.
     *  `history`, when given, is the history file's identity still being computed
     *  (read[HistoryPart] is then not used): it is waited for only where a journal
     *  left behind needs it to decide; else the writer records it once it is known,
     *  ahead of every change recorded after it. */
    Recovery open(const QString& folder, const Identities& read, const QStringList& unread,
                  const settingsfile::Effects& effects, const LaterIdentity& history = LaterIdentity());
    /** Whether a journal is open (none when its file was refused or could not be made). */
    bool isOpen() const { return m_db != nullptr; }

    /** Starts recording changes. */
    void start();
    void stop();
    /** Something may have changed: record it within DebounceMs. */
    void markDirty();
    /** Records what changed since the last record, now. */
    void writeNow();
    /** Waits for the records already started. */
    void waitForWrites();

    /** The exit save: the three files one by one (except those in `keep`), the journal
     *  taking note of each before and after its rename, so that a kill at any point
     *  leaves every file old or new and the journal able to finish the job. */
    QList<FileFailure> save(const QStringList& keep);
    /** The files of `parts` written now, while the run goes on, as
     *  the exit save writes them; the journal goes on recording from there. */
    QList<FileFailure> saveNow(const QList<int>& parts, const QStringList& keep);
    /** The file of `part` was read only in part: before a save first replaces it, the
     *  original is kept as `asideName` beside it (a save that cannot keep it does not
     *  replace it). */
    void keepOriginalBeforeSave(int part, const QString& asideName);
    /** A free name for keeping data file `part` aside in `folder`, by the time now. */
    static QString asideNameFor(const QString& folder, int part);
    /** Closes the journal and removes its file. */
    void remove();

    /** The version of data file `part` the run continues from (once the records
     *  already started are done). */
    std::optional<Base> base(int part);
    /** The run continues from another version of `part` (palette or settings) now
     *  (another machine's save, merged in): `bytes` with that identity, recorded by
     *  the writer in its turn. The changes recorded stay: they say what each button
     *  or the settings are, whatever version they apply to. */
    void rebase(int part, const FileIdentity& identity, const QByteArray& bytes);
    /** Called right before the exit save writes the palette or settings file, to
     *  merge what another hand saved since it was read. */
    void setBeforeSave(std::function<void(int part)> hook) { m_beforeSave = std::move(hook); }

    // One recorded change.
    struct Change
    {
        enum Kind {
            Insert = 1,  // history: `text` at `pos`
            Remove = 2,  // history: `n` entries from `pos`
            Replace = 3, // history: the entry at `pos` becomes `text`
            Move = 4,    // history: the entry at `pos` goes to `n`
            Clear = 5,   // history: every entry
            Button = 6,  // palette: button `pos` becomes `text`
            Whole = 7,   // settings: the file's text
        };
        int part = HistoryPart;
        int kind = Insert;
        int pos = 0;
        int n = 0;
        CompactText text;
    };
    /** The changes that turn the history `before` into `after`. */
    static std::vector<Change> historyChanges(const CompactTexts& before, const CompactTexts& after);
    /** `changes` applied to `items`; false when one does not fit (nothing is then certain). */
    static bool applyHistory(CompactTexts& items, const std::vector<Change>& changes);

private:
    /** The changes since the last record; `released` gets the history as last recorded. */
    std::vector<Change> pendingChanges(CompactTexts* released);
    bool exec(const char* sql);
    void adoptLegacy(const QDir& dir);
    bool recordBase(int part, const FileIdentity& identity, const QByteArray* bytes = nullptr);
    bool setFinal(int part, const FileIdentity& identity);
    bool finishSave(int part);
    bool saveOne(int part, QString* error);
    std::vector<Change> readChanges(int part, bool* ok);
    void takeShadows();
    void close();

    datafiles::Target m_models;
    std::function<settingsfile::Windows()> m_windows;
    QTimer m_timer;
    QThreadPool m_writer;
    QString m_folder;
    sqlite3* m_db = nullptr;
    // What the journal holds now, to tell the next change from.
    CompactTexts m_history;
    std::array<QString, 41> m_palette;
    QString m_settings;
    // Set by the writer: a record did not reach the journal, so the next one
    // records every file whole.
    std::shared_ptr<std::atomic<bool>> m_failed = std::make_shared<std::atomic<bool>>(false);
    bool m_running = false;
    // The limit the history was read with at start.
    int m_loadLimit = 0;
    // The names the originals read in part are kept under at their first save.
    std::array<QString, Parts> m_keepAs;
    // Whether the journal file is this run's own to write and remove.
    bool m_ours = false;
    std::function<void(int)> m_beforeSave;
    // The history file's identity while it is computed: its last holder waits for it.
    LaterIdentity m_laterHistory;
};
