#include "files/Journal.h"

#include "core/AlarmRows.h"
#include "core/ButtonTexts.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/HistoryFile.h"
#include "files/PaletteFile.h"
#include "files/SafeFile.h"
#include "files/TextFile.h"
#include "platform/Machine.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <chrono>
#include <utility>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcJournal, "nurevo.journal")

namespace {

constexpr int Format = 1;

const char* const Schema = "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value);"
                           "CREATE TABLE IF NOT EXISTS base(part INTEGER PRIMARY KEY, size INTEGER, mtime INTEGER,"
                           " hash BLOB, count INTEGER, lim INTEGER, bytes BLOB, final_size INTEGER, final_mtime INTEGER,"
                           " final_hash BLOB);"
                           "CREATE TABLE IF NOT EXISTS change(seq INTEGER PRIMARY KEY AUTOINCREMENT, part INTEGER,"
                           " kind INTEGER, pos INTEGER, n INTEGER, text BLOB);";

// A statement that finalizes itself.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            qCWarning(lcJournal) << "journal:" << sqlite3_errmsg(db);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, const QByteArray& b)
    {
        if (b.isNull()) {
            sqlite3_bind_null(m_stmt, i);
        } else {
            sqlite3_bind_blob64(m_stmt, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        }
    }
    // Texts as their UTF-16 units: an escaped byte (a lone surrogate) comes back as it went.
    void bindText(int i, const QString& s)
    {
        sqlite3_bind_blob64(m_stmt, i, s.constData(), sqlite3_uint64(s.size()) * sizeof(QChar), SQLITE_STATIC);
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    bool run()
    {
        const int rc = step();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return rc == SQLITE_DONE;
    }
    qint64 integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    QByteArray blob(int col) const
    {
        const void* data = sqlite3_column_blob(m_stmt, col);
        const int size = sqlite3_column_bytes(m_stmt, col);
        return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray("");
    }
    QString text(int col) const
    {
        const void* data = sqlite3_column_blob(m_stmt, col);
        const int size = sqlite3_column_bytes(m_stmt, col);
        return data ? QString(static_cast<const QChar*>(data), size / int(sizeof(QChar))) : QString();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

bool execOn(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        qCWarning(lcJournal) << "journal:" << (message ? message : "?");
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The version of a data file the run continues from, with the entries the history
// reader gave from it, the limit it read them with, and a small file's bytes.
bool insertBase(sqlite3* db, int part, const FileIdentity& identity, qint64 count, qint64 limit,
                const QByteArray& bytes)
{
    Statement q(db, "INSERT OR REPLACE INTO base(part, size, mtime, hash, count, lim, bytes) VALUES(?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, qint64(part));
    q.bind(2, identity.size);
    q.bind(3, identity.mtimeNs);
    q.bind(4, identity.sha256);
    q.bind(5, count);
    q.bind(6, limit);
    q.bind(7, bytes);
    return q.run();
}

bool same(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// An entry that stayed in the list shares its data with the recorded one: the
// comparison of the texts is then skipped.
bool same(const CompactText& a, const CompactText& b)
{
    return a.sharesWith(b) || a == b;
}

// The journal's name when it is kept aside: the time it was set aside, and a number
// should that name be taken.
QString asideName(const QDir& folder)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = QStringLiteral("nurevo_journal_%1.dat").arg(stamp);
    for (int n = 2; folder.exists(name); ++n) {
        name = QStringLiteral("nurevo_journal_%1_%2.dat").arg(stamp).arg(n);
    }
    return name;
}

// A new, empty, private file by that name (SQLite would make it under the umask).
bool createPrivate(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0) {
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

// What stands at `path`: 0 nothing, 1 our own regular file, 2 not a regular file,
// 3 a link or another user's file.
int standing(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return 0;
    }
    if (S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()) {
        return 3;
    }
    return S_ISREG(st.st_mode) ? 1 : 2;
}

QByteArray fileBytes(const QString& path)
{
    QByteArray bytes;
    safefile::readAll(path, &bytes);
    return bytes;
}

} // namespace

int Journal::modeFor(const QString& historyPath)
{
    // Private, or as strict as the history file it copies when that one is
    // stricter; always readable and writable by its owner.
    const int history = safefile::modeOf(historyPath);
    return history < 0 ? 0600 : (0600 & history) | 0400;
}

QString Journal::fileName()
{
    // Each machine its own: in a folder shared between machines, two journals by one
    // name would be synced over each other.
    return machine::ownFileName(QStringLiteral("nurevo"), QStringLiteral("_journal.dat"));
}

QString Journal::legacyFileName()
{
    return QStringLiteral("nurevo_journal.dat");
}

QString Journal::partName(int part)
{
    return part == PalettePart ? palettefile::FileName : part == SettingsPart ? settingsfile::FileName : historyfile::name();
}

std::vector<Journal::Change> Journal::historyChanges(const CompactTexts& before, const CompactTexts& after)
{
    std::vector<Change> out;
    const int oldSize = int(before.size());
    const int newSize = int(after.size());
    int prefix = 0;
    while (prefix < oldSize && prefix < newSize && same(before[prefix], after[prefix])) {
        ++prefix;
    }
    int suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix
           && same(before[oldSize - 1 - suffix], after[newSize - 1 - suffix])) {
        ++suffix;
    }
    const int oldEnd = oldSize - suffix;
    const int newEnd = newSize - suffix;
    const int k = oldEnd - prefix;
    if (k == 0 && newEnd == prefix) {
        return out;
    }
    // One entry moved up or down: no text is written again.
    if (k >= 2 && newEnd - prefix == k) {
        bool up = same(after[prefix], before[oldEnd - 1]);
        for (int i = 1; up && i < k; ++i) {
            up = same(after[prefix + i], before[prefix + i - 1]);
        }
        if (up) {
            out.push_back({HistoryPart, Change::Move, oldEnd - 1, prefix, {}});
            return out;
        }
        bool down = same(after[newEnd - 1], before[prefix]);
        for (int i = 0; down && i < k - 1; ++i) {
            down = same(after[prefix + i], before[prefix + i + 1]);
        }
        if (down) {
            out.push_back({HistoryPart, Change::Move, prefix, oldEnd - 1, {}});
            return out;
        }
    }
    // Otherwise a walk that matches what it can within a short look-ahead: an entry
    // added on top while the oldest falls off is one insert and one remove.
    constexpr int LookAhead = 64;
    int i = prefix;
    int j = prefix;
    int pos = prefix;
    while (i < oldEnd || j < newEnd) {
        if (i < oldEnd && j < newEnd && same(before[i], after[j])) {
            ++i, ++j, ++pos;
            continue;
        }
        if (i < oldEnd && j < newEnd) {
            int found = -1;
            for (int t = j + 1; t < newEnd && t <= j + LookAhead; ++t) {
                if (same(after[t], before[i])) {
                    found = t;
                    break;
                }
            }
            if (found >= 0) {
                for (; j < found; ++j, ++pos) {
                    out.push_back({HistoryPart, Change::Insert, pos, 0, after[j]});
                }
                continue;
            }
            for (int t = i + 1; t < oldEnd && t <= i + LookAhead; ++t) {
                if (same(before[t], after[j])) {
                    found = t;
                    break;
                }
            }
            if (found >= 0) {
                out.push_back({HistoryPart, Change::Remove, pos, found - i, {}});
                i = found;
                continue;
            }
            out.push_back({HistoryPart, Change::Replace, pos, 0, after[j]});
            ++i, ++j, ++pos;
            continue;
        }
        if (i < oldEnd) {
            out.push_back({HistoryPart, Change::Remove, pos, oldEnd - i, {}});
            i = oldEnd;
        } else {
            for (; j < newEnd; ++j, ++pos) {
                out.push_back({HistoryPart, Change::Insert, pos, 0, after[j]});
            }
        }
    }
    return out;
}

bool Journal::applyHistory(CompactTexts& items, const std::vector<Change>& changes)
{
    for (const Change& c : changes) {
        const int size = int(items.size());
        switch (c.kind) {
        case Change::Insert:
            if (c.pos < 0 || c.pos > size) {
                return false;
            }
            items.insert(c.pos, c.text);
            break;
        case Change::Remove:
            if (c.pos < 0 || c.n < 0 || c.pos + c.n > size) {
                return false;
            }
            items.remove(c.pos, c.n);
            break;
        case Change::Replace:
            if (c.pos < 0 || c.pos >= size) {
                return false;
            }
            items[c.pos] = c.text;
            break;
        case Change::Move:
            if (c.pos < 0 || c.pos >= size || c.n < 0 || c.n >= size) {
                return false;
            }
            items.move(c.pos, c.n);
            break;
        case Change::Clear:
            items.clear();
            break;
        default:
            return false;
        }
    }
    return true;
}

Journal::Journal(const datafiles::Target& models, std::function<settingsfile::Windows()> windows, QObject* parent)
    : QObject(parent)
    , m_models(models)
    , m_windows(std::move(windows))
{
    // One writer thread, so that records land in the order they were made.
    m_writer.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    m_timer.setInterval(DebounceMs);
    connect(&m_timer, &QTimer::timeout, this, &Journal::writeNow);
    connect(&m_models.history, &HistoryList::changed, this, &Journal::markDirty);
    connect(&m_models.palette, &ButtonTexts::changed, this, &Journal::markDirty);
    connect(&m_models.settings.settings, &Settings::changed, this, &Journal::markDirty);
    connect(&m_models.settings.rows, &AlarmRows::changed, this, &Journal::markDirty);
}

Journal::~Journal()
{
    m_writer.waitForDone();
    if (m_db) {
        sqlite3_close(m_db);
    }
}

bool Journal::exec(const char* sql)
{
    return execOn(m_db, sql);
}

void Journal::close()
{
    m_writer.waitForDone();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

void Journal::takeShadows()
{
    m_history = m_models.history.items();
    m_palette = m_models.palette.all();
    m_settings = settingsfile::format(m_models.settings, m_windows ? m_windows() : settingsfile::Windows());
}

std::optional<Journal::Base> Journal::base(int part)
{
    if (!m_db) {
        return std::nullopt;
    }
    // A base the writer has yet to record (the history's, while it is hashed).
    m_writer.waitForDone();
    Statement q(m_db, "SELECT size, mtime, hash, count, bytes FROM base WHERE part = ?");
    q.bind(1, qint64(part));
    if (q.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    Base b;
    b.identity.size = q.integer(0);
    b.identity.mtimeNs = q.integer(1);
    b.identity.sha256 = q.blob(2);
    b.count = int(q.integer(3));
    if (!q.isNull(4)) {
        b.bytes = q.blob(4);
    }
    return b;
}

void Journal::rebase(int part, const FileIdentity& identity, const QByteArray& bytes)
{
    if (!m_db || part == HistoryPart) {
        return;
    }
    // The writer thread is the journal's only other user: in its turn, after the
    // records before it, and without holding up this thread.
    m_writer.start([db = m_db, part, identity, bytes, limit = m_loadLimit] {
        if (!insertBase(db, part, identity, 0, limit, identity.exists() ? bytes : QByteArray())) {
            qCWarning(lcJournal) << "could not record the version of" << partName(part) << ":" << sqlite3_errmsg(db);
        }
    });
}

bool Journal::recordBase(int part, const FileIdentity& identity, const QByteArray* bytes)
{
    // The small files' own bytes, so that their version stays at hand whatever
    // happens to the file later.
    return insertBase(m_db, part, identity, part == HistoryPart ? m_models.history.count() : 0, m_loadLimit,
                      part == HistoryPart || !identity.exists() ? QByteArray()
                      : bytes                                    ? *bytes
                                                                 : fileBytes(QDir(m_folder).filePath(partName(part))));
}

bool Journal::setFinal(int part, const FileIdentity& identity)
{
    Statement q(m_db, "UPDATE base SET final_size = ?, final_mtime = ?, final_hash = ? WHERE part = ?");
    q.bind(1, identity.size);
    q.bind(2, identity.mtimeNs);
    q.bind(3, identity.sha256);
    q.bind(4, qint64(part));
    return q.run() && sqlite3_changes(m_db) == 1;
}

std::vector<Journal::Change> Journal::readChanges(int part, bool* ok)
{
    std::vector<Change> out;
    Statement q(m_db, "SELECT kind, pos, n, text FROM change WHERE part = ? ORDER BY seq");
    q.bind(1, qint64(part));
    int rc = SQLITE_ERROR;
    while ((rc = q.step()) == SQLITE_ROW) {
        out.push_back({part, int(q.integer(0)), int(q.integer(1)), int(q.integer(2)), q.text(3)});
    }
    *ok = q.ok() && rc == SQLITE_DONE;
    return out;
}

void Journal::adoptLegacy(const QDir& dir)
{
    // A journal an older version left under the name every machine shared: it becomes
    // this machine's, once, and start-up decides on it as on any journal of ours. One
    // that is not ours to use stays where it is.
    const QString path = dir.filePath(fileName());
    const QString legacy = dir.filePath(legacyFileName());
    // The database last: a start cut off in between finds it still under the old
    // name and goes on, and a journal under the new name is never given another's log.
    const QStringList suffixes = {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()};
    if (standing(path) != 0 || standing(legacy) != 1) {
        return;
    }
    for (const QString& suffix : suffixes) {
        if (standing(legacy + suffix) > 1) {
            return;
        }
    }
    for (const QString& suffix : suffixes) {
        const QByteArray from = QFile::encodeName(legacy + suffix);
        const QByteArray to = QFile::encodeName(path + suffix);
        if (::rename(from.constData(), to.constData()) != 0 && errno != ENOENT) {
            qCWarning(lcJournal) << "could not take over the journal" << legacy + suffix;
            return;
        }
    }
}

Journal::Recovery Journal::open(const QString& folder, const Identities& read, const QStringList& unread,
                                const settingsfile::Effects& effects, const LaterIdentity& history)
{
    close();
    // Kept until it is known, whatever becomes of the journal: no one waits for it here.
    m_laterHistory = history;
    m_folder = folder;
    m_ours = false;
    const QDir dir(folder);
    const QString path = dir.filePath(fileName());
    adoptLegacy(dir);
    Recovery recovery;
    // Only a journal we wrote ourselves is read, and none is made over a stranger's files.
    for (const QString& p : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        const int what = standing(p);
        if (what == 3) {
            recovery.outcome = Recovery::Refused;
        } else if (what == 2 && recovery.outcome != Recovery::Refused) {
            recovery.outcome = Recovery::Unreadable;
        }
    }
    if (recovery.outcome != Recovery::None) {
        qCWarning(lcJournal) << "no recovery journal this run:" << path << "is not ours to use";
        takeShadows();
        return recovery;
    }
    const bool existed = standing(path) == 1;
    m_ours = true;
    if (!existed && !createPrivate(path)) {
        qCWarning(lcJournal) << "could not make the recovery journal" << path;
        takeShadows();
        return recovery;
    }
    if (!existed) {
        // A new journal has nothing to decide on: the writer sets it up and records this
        // run's versions (waiting for the history's hash), away from the way to the tray
        // icon and its disk syncs; every record comes after, in its turn.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                            nullptr)
            != SQLITE_OK) {
            qCWarning(lcJournal) << "could not open the recovery journal" << path;
            close();
            takeShadows();
            return recovery;
        }
        sqlite3_busy_timeout(m_db, 2000);
        m_loadLimit = historyfile::readLimit(m_models.settings.history, m_models.settings.settings);
        Identities identities = read;
        std::array<QByteArray, Parts> bytes;
        for (int part = 0; part < Parts; ++part) {
            if (part != HistoryPart && read[size_t(part)].exists()) {
                bytes[size_t(part)] = fileBytes(dir.filePath(partName(part)));
            }
        }
        m_writer.start([db = m_db, identities, bytes, history, count = m_models.history.count(), limit = m_loadLimit] {
            // Each commit reaches the disk: a power cut keeps what was recorded.
            bool ok = execOn(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;") && execOn(db, Schema)
                && execOn(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('format', 1)");
            const FileIdentity historyNow = history.valid() ? history.get() : identities[HistoryPart];
            ok = ok && execOn(db, "BEGIN IMMEDIATE");
            for (int part = 0; ok && part < Parts; ++part) {
                ok = insertBase(db, part, part == HistoryPart ? historyNow : identities[size_t(part)],
                                part == HistoryPart ? count : 0, limit, bytes[size_t(part)]);
            }
            if (!(ok && execOn(db, "COMMIT"))) {
                qCWarning(lcJournal) << "could not set up the recovery journal:" << sqlite3_errmsg(db);
                execOn(db, "ROLLBACK");
            }
        });
        takeShadows();
        return recovery;
    }
    auto openDb = [&] {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr)
            != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return false;
        }
        sqlite3_busy_timeout(m_db, 2000);
        // Each commit reaches the disk: a power cut keeps what was recorded.
        return exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;") && exec(Schema);
    };
    auto formatOk = [&] {
        Statement q(m_db, "SELECT value FROM meta WHERE key = 'format'");
        const int rc = q.step();
        if (rc == SQLITE_DONE) {
            // Made and cut off before its first record: an empty journal.
            Statement count(m_db, "SELECT count(*) FROM change");
            return count.step() == SQLITE_ROW && count.integer(0) == 0;
        }
        return rc == SQLITE_ROW && q.integer(0) == Format;
    };
    bool ok = openDb() && formatOk();
    if (ok && existed) {
        Statement check(m_db, "PRAGMA quick_check");
        ok = check.step() == SQLITE_ROW && check.blob(0) == "ok";
    }
    if (!ok) {
        close();
        if (existed) {
            // Not a journal we can read: kept, under a name of its own, never deleted.
            const QString name = asideName(dir);
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                if (QFile::exists(path + suffix) && !QFile::rename(path + suffix, dir.filePath(name + suffix))) {
                    qCWarning(lcJournal) << "could not keep the damaged journal as" << name;
                }
            }
            recovery.outcome = Recovery::Damaged;
            recovery.keptAs = name;
            if (createPrivate(path) && openDb()) {
                ok = true;
            } else {
                close();
            }
        }
        if (!ok) {
            takeShadows();
            return recovery;
        }
    }
    exec("INSERT OR REPLACE INTO meta(key, value) VALUES('format', 1)");
    m_loadLimit = historyfile::readLimit(m_models.settings.history, m_models.settings.settings);

    // File by file: replay, nothing, or keep the file and set the journal aside.
    enum Decision { Nothing, Replay, Finished, Other, Keep };
    std::array<Decision, Parts> decision{};
    std::array<std::vector<Change>, Parts> changes;
    bool anyChanges = false;
    for (int part = 0; part < Parts; ++part) {
        bool read_ok = false;
        changes[size_t(part)] = readChanges(part, &read_ok);
        Statement q(m_db, "SELECT size, hash, count, final_size, final_hash, lim FROM base WHERE part = ?");
        q.bind(1, qint64(part));
        const bool hasBase = q.step() == SQLITE_ROW;
        // The file's identity is waited for only where there are changes to decide on.
        const bool decides = read_ok && !changes[size_t(part)].empty();
        const FileIdentity now = part == HistoryPart && history.valid()
            ? (decides ? history.get() : FileIdentity())
            : read[size_t(part)];
        FileIdentity base;
        FileIdentity final;
        int count = 0;
        if (hasBase) {
            base.size = q.integer(0);
            base.sha256 = q.blob(1);
            count = int(q.integer(2));
            if (!q.isNull(3)) {
                final.size = q.integer(3);
                final.sha256 = q.blob(4);
            }
        }
        // The history as the reader gave it then: a limit changed since (a settings file
        // saved before a kill) reads the same file to another length.
        if (part == HistoryPart && hasBase && !changes[size_t(part)].empty() && count != m_models.history.count()
            && now.sameContent(base) && !unread.contains(partName(part))
            && int(q.integer(5)) != m_loadLimit) {
            m_models.history.clear();
            historyfile::load(partName(part), m_models.history, int(q.integer(5)));
        }
        Decision d = Nothing;
        if (!read_ok) {
            d = Other;
        } else if (changes[size_t(part)].empty()) {
            // A save that finished is nothing to do either.
            d = Nothing;
        } else if (hasBase && !q.isNull(3) && !unread.contains(partName(part)) && now.sameContent(final)) {
            d = Finished;
        } else if (!hasBase || unread.contains(partName(part)) || !now.sameContent(base)
                   || (part == HistoryPart && count != m_models.history.count())) {
            d = Other;
        } else {
            d = Replay;
        }
        if (d == Replay && part == HistoryPart) {
            CompactTexts items = m_models.history.items();
            if (Journal::applyHistory(items, changes[size_t(part)])) {
                m_models.history.clear();
                m_models.history.insertAll(0, items);
            } else {
                d = Other;
            }
        }
        decision[size_t(part)] = d;
        anyChanges = anyChanges || !changes[size_t(part)].empty();
    }
    for (int part = 0; part < Parts; ++part) {
        const QString name = partName(part);
        switch (decision[size_t(part)]) {
        case Replay:
            recovery.replayed.append(name);
            break;
        case Finished:
            if (!changes[size_t(part)].empty()) {
                recovery.finished.append(name);
            }
            break;
        case Other:
            recovery.setAside.append(name);
            break;
        case Nothing:
        case Keep:
            break;
        }
    }
    if (!recovery.setAside.isEmpty()) {
        // The whole journal as it is, in a file of its own, before its part for
        // these files goes.
        const QString name = asideName(dir);
        const QString aside = dir.filePath(name);
        Statement into(m_db, "VACUUM INTO ?");
        const QByteArray native = QFile::encodeName(aside);
        sqlite3_bind_text(into.get(), 1, native.constData(), int(native.size()), SQLITE_TRANSIENT);
        if (createPrivate(aside) && into.step() == SQLITE_DONE) {
            recovery.keptAs = name;
        } else {
            qCWarning(lcJournal) << "could not keep the journal as" << name << ":" << sqlite3_errmsg(m_db);
            // Nothing of it is dropped then: the files it does not fit are not
            // written over by a replay, and the journal stays for the next start.
            QFile::remove(aside);
            for (int part = 0; part < Parts; ++part) {
                if (decision[size_t(part)] == Other) {
                    decision[size_t(part)] = Keep;
                }
            }
        }
    }
    // The small files' changes: on the models as read.
    if (decision[PalettePart] == Replay) {
        for (const Change& c : changes[PalettePart]) {
            if (c.kind == Change::Button && c.pos >= 1 && c.pos <= ButtonTexts::Count) {
                m_models.palette.edit()[size_t(c.pos)] = c.text.toString();
            }
        }
        m_models.palette.markChanged();
    }
    if (decision[SettingsPart] == Replay && !changes[SettingsPart].empty()) {
        QByteArray bytes = textfile::encodeFile(changes[SettingsPart].back().text.toString());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        settingsfile::read(buffer, m_models.settings, effects);
    }
    // This run's versions: the files as read, except those replayed, which are
    // written now so that no way of ending this run can lose what came back.
    // A history whose identity is still computed gets its base from the writer, ahead
    // of any change: a kill before it leaves no change without its base.
    const bool later = history.valid() && history.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    exec("BEGIN IMMEDIATE");
    for (int part = 0; part < Parts; ++part) {
        const Decision d = decision[size_t(part)];
        if (d == Replay || d == Keep) {
            continue;
        }
        Statement del(m_db, "DELETE FROM change WHERE part = ?");
        del.bind(1, qint64(part));
        del.run();
        if (part == HistoryPart && later) {
            // No base of an earlier run stays in the meantime.
            Statement drop(m_db, "DELETE FROM base WHERE part = ?");
            drop.bind(1, qint64(part));
            drop.run();
        } else {
            recordBase(part, part == HistoryPart && history.valid() ? history.get() : read[size_t(part)]);
        }
    }
    exec("COMMIT");
    if (later && decision[HistoryPart] != Replay && decision[HistoryPart] != Keep) {
        m_writer.start([db = m_db, history, count = m_models.history.count(), limit = m_loadLimit] {
            if (!insertBase(db, HistoryPart, history.get(), count, limit, QByteArray())) {
                qCWarning(lcJournal) << "could not record the version of" << partName(HistoryPart) << ":"
                                     << sqlite3_errmsg(db);
            }
        });
    }
    takeShadows();
    for (int part = 0; part < Parts; ++part) {
        if (decision[size_t(part)] == Replay) {
            QString error;
            if (unread.contains(partName(part)) || !saveOne(part, &error)) {
                qCWarning(lcJournal) << "could not write the recovered" << partName(part) << ":" << error;
                recovery.unwritten.append(partName(part));
            }
        }
    }
    if (anyChanges || !recovery.keptAs.isEmpty()) {
        recovery.outcome = recovery.outcome == Recovery::Damaged ? Recovery::Damaged : Recovery::Decided;
    }
    return recovery;
}

void Journal::start()
{
    m_running = isOpen();
}

void Journal::stop()
{
    m_running = false;
    m_timer.stop();
}

void Journal::markDirty()
{
    if (m_running && !m_timer.isActive()) {
        m_timer.start();
    }
}

std::vector<Journal::Change> Journal::pendingChanges(CompactTexts* released)
{
    std::vector<Change> out;
    const bool whole = m_failed->exchange(false);
    const CompactTexts& history = m_models.history.items();
    if (whole) {
        out.push_back({HistoryPart, Change::Clear, 0, 0, {}});
        for (int i = 0; i < history.size(); ++i) {
            out.push_back({HistoryPart, Change::Insert, i, 0, history[i]});
        }
    } else {
        out = historyChanges(m_history, history);
    }
    *released = std::exchange(m_history, history);
    const ButtonTexts::Array& palette = m_models.palette.all();
    for (int n = 1; n <= ButtonTexts::Count; ++n) {
        if (whole || !same(palette[size_t(n)], m_palette[size_t(n)])) {
            out.push_back({PalettePart, Change::Button, n, 0, palette[size_t(n)]});
        }
    }
    m_palette = palette;
    const QString settings = settingsfile::format(m_models.settings, m_windows ? m_windows() : settingsfile::Windows());
    if (whole || settings != m_settings) {
        out.push_back({SettingsPart, Change::Whole, 0, 0, settings});
    }
    m_settings = settings;
    return out;
}

void Journal::writeNow()
{
    if (!m_db) {
        return;
    }
    CompactTexts released;
    std::vector<Change> changes = pendingChanges(&released);
    if (changes.empty()) {
        return;
    }
    // The texts are shared with the models (no copy); SQLite copies them off the UI thread.
    // The entries that left the history since the last record may be the last holders
    // of large texts: they are freed there too, not all at once on the UI thread.
    m_writer.start([db = m_db, changes = std::move(changes), released = std::move(released), failed = m_failed] {
        bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        {
            Statement q(db, "INSERT INTO change(part, kind, pos, n, text) VALUES(?, ?, ?, ?, ?)");
            ok = ok && q.ok();
            for (size_t i = 0; ok && i < changes.size(); ++i) {
                const Change& c = changes[i];
                q.bind(1, qint64(c.part));
                q.bind(2, qint64(c.kind));
                q.bind(3, qint64(c.pos));
                q.bind(4, qint64(c.n));
                // Recorded as UTF-16 units whatever the form held; the decoded copy
                // lives only while SQLite copies it.
                const QString text = c.text.toString();
                q.bindText(5, text);
                ok = q.run();
            }
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            qCWarning(lcJournal) << "could not record in the recovery journal:" << sqlite3_errmsg(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            // The next record holds every file whole, so that the journal catches up.
            failed->store(true);
        }
    });
}

void Journal::waitForWrites()
{
    m_writer.waitForDone();
}

bool Journal::finishSave(int part)
{
    // The saved file is the version the journal continues from now; its changes are in it.
    bool ok = exec("BEGIN IMMEDIATE");
    Statement move(m_db, "UPDATE base SET size = final_size, mtime = final_mtime, hash = final_hash, count = ?,"
                         " lim = ?, bytes = ?, final_size = NULL, final_mtime = NULL, final_hash = NULL WHERE part = ?");
    move.bind(1, part == HistoryPart ? qint64(m_models.history.count()) : 0);
    move.bind(2, qint64(historyfile::readLimit(m_models.settings.history, m_models.settings.settings)));
    move.bind(3, part == HistoryPart ? QByteArray() : fileBytes(QDir(m_folder).filePath(partName(part))));
    move.bind(4, qint64(part));
    Statement del(m_db, "DELETE FROM change WHERE part = ?");
    del.bind(1, qint64(part));
    ok = ok && move.run() && del.run();
    ok = exec(ok ? "COMMIT" : "ROLLBACK") && ok;
    safefile::step("journal follows");
    return ok;
}

void Journal::keepOriginalBeforeSave(int part, const QString& asideName)
{
    m_keepAs[size_t(part)] = asideName;
}

QString Journal::asideNameFor(const QString& folder, int part)
{
    const QDir dir(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString name = partName(part);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = name.left(dot);
    const QString ext = name.mid(dot);
    QString aside = stem + QLatin1Char('_') + stamp + ext;
    for (int n = 2; QFileInfo::exists(dir.filePath(aside)) || QFileInfo(dir.filePath(aside)).isSymLink(); ++n) {
        aside = stem + QLatin1Char('_') + stamp + QLatin1Char('_') + QString::number(n) + ext;
    }
    return aside;
}

bool Journal::saveOne(int part, QString* error)
{
    const QString path = QDir(m_folder).filePath(partName(part));
    if (!m_keepAs[size_t(part)].isEmpty()) {
        // A second name for the original: the rename below leaves it there, whole.
        const QString aside = QDir(m_folder).filePath(m_keepAs[size_t(part)]);
        const QByteArray from = QFile::encodeName(path);
        const QByteArray to = QFile::encodeName(aside);
        if (::link(from.constData(), to.constData()) != 0) {
            QByteArray bytes;
            if (safefile::readAll(path, &bytes) != safefile::Read::Ok
                || !safefile::write(aside, bytes, safefile::Private, error)) {
                if (error && error->isEmpty()) {
                    *error = QStringLiteral("the original could not be kept");
                }
                return false;
            }
        }
        m_keepAs[size_t(part)].clear();
    }
    if (m_beforeSave) {
        m_beforeSave(part);
    }
    // A merge just now records its base on the writer, and a base may still wait for the
    // history's hash there: both go in before this save notes what the file will hold.
    m_writer.waitForDone();
    const settingsfile::Windows windows = m_windows ? m_windows() : settingsfile::Windows();
    std::function<bool(QIODevice&, QString*)> produce;
    QByteArray small;
    if (part == PalettePart) {
        small = textfile::encodeFile(palettefile::format(m_models.palette.all()));
    } else if (part == SettingsPart) {
        small = textfile::encodeFile(settingsfile::format(m_models.settings, windows));
    }
    if (part == HistoryPart) {
        const CompactTexts items = m_models.history.items();
        produce = [items](QIODevice& device, QString* why) { return historyfile::write(device, items, why); };
    } else {
        produce = [&small](QIODevice& device, QString* why) { return safefile::writeAll(device, small, why); };
    }
    if (!m_db) {
        return safefile::write(path, produce, safefile::Private, error);
    }
    // Before the rename the journal learns what the file will hold, so that a kill
    // right after it is seen as a finished step, not as a file changed by another hand.
    const bool ok = safefile::write(path, produce, safefile::Private, error, [this, part](const QString& temp) {
        FileIdentity identity;
        if (!fileidentity::of(temp, &identity)) {
            return false;
        }
        const bool noted = setFinal(part, identity);
        safefile::step("journal noted");
        return noted;
    });
    if (ok && !finishSave(part)) {
        qCWarning(lcJournal) << "the journal could not follow the save of" << partName(part);
    }
    return ok;
}

QList<FileFailure> Journal::save(const QStringList& keep)
{
    stop();
    m_writer.waitForDone();
    writeNow();
    m_writer.waitForDone();
    QList<FileFailure> failures;
    for (int part = 0; part < Parts; ++part) {
        const QString name = partName(part);
        if (keep.contains(name)) {
            failures.append({name, QStringLiteral("kept: it could not be read at start"), true});
            continue;
        }
        QString error;
        if (!saveOne(part, &error)) {
            failures.append({name, error});
        }
    }
    return failures;
}

QList<FileFailure> Journal::saveNow(const QList<int>& parts, const QStringList& keep)
{
    m_writer.waitForDone();
    writeNow();
    m_writer.waitForDone();
    QList<FileFailure> failures;
    for (const int part : parts) {
        QString error;
        if (!keep.contains(partName(part)) && !saveOne(part, &error)) {
            failures.append({partName(part), error});
        }
    }
    return failures;
}

void Journal::remove()
{
    stop();
    close();
    // A journal refused at start is not ours to remove, whatever stands beside it.
    if (m_folder.isEmpty() || !m_ours) {
        return;
    }
    const QString path = QDir(m_folder).filePath(fileName());
    // Only a journal we wrote: a FIFO, a folder or a stranger's file by its name is not ours to delete.
    if (standing(path) == 1) {
        QFile::remove(path);
    }
}
