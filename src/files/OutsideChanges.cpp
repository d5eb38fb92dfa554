#include "files/OutsideChanges.h"

#include "core/AlarmRows.h"
#include "core/ButtonTexts.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/Journal.h"
#include "files/OutsideMerge.h"
#include "files/PaletteFile.h"
#include "files/SafeFile.h"
#include "files/SharedFolder.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcOutside, "nurevo.outside")

QStringList linesOf(const QString& text)
{
    QStringList lines;
    for (const QStringView line : textfile::lineViews(text)) {
        lines.append(line.toString());
    }
    return lines;
}

} // namespace

OutsideChanges::OutsideChanges(const datafiles::Target& models, Journal& journal,
                               std::function<settingsfile::Windows()> windows, QObject* parent)
    : QObject(parent)
    , m_models(models)
    , m_journal(journal)
    , m_windows(std::move(windows))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OutsideChanges::settle);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &OutsideChanges::changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &OutsideChanges::changed);
}

void OutsideChanges::shareChanges()
{
    if (m_sharing) {
        return;
    }
    m_sharing = true;
    m_share.setSingleShot(true);
    m_share.setInterval(ShareDelayMs);
    auto soon = [this] {
        if (!m_share.isActive()) {
            m_share.start();
        }
    };
    connect(&m_models.palette, &ButtonTexts::changed, &m_share, soon);
    connect(&m_models.settings.settings, &Settings::changed, &m_share, soon);
    connect(&m_models.settings.rows, &AlarmRows::changed, &m_share, soon);
    if (m_shareHistory) {
        connect(&m_models.history, &HistoryList::changed, &m_share, soon);
    }
    connect(&m_share, &QTimer::timeout, this, [this] {
        QList<int> parts = {Journal::PalettePart, Journal::SettingsPart};
        if (m_shareHistory) {
            parts.append(Journal::HistoryPart);
        }
        for (const FileFailure& failure : m_journal.saveNow(parts, m_keep)) {
            // The exit save tries again, and says so if it fails.
            qCWarning(lcOutside) << "could not write" << failure.file << "for the other machines:" << failure.reason;
        }
        for (int part = 0; part < int(m_known.size()); ++part) {
            fileidentity::of(path(part), &m_known[size_t(part)].own);
        }
    });
}

QString OutsideChanges::path(int part) const
{
    return QDir(m_folder).filePath(Journal::partName(part));
}

void OutsideChanges::start(const QString& folder, const QStringList& unread, const settingsfile::Effects& effects,
                           bool shareHistory)
{
    m_folder = folder;
    m_keep = unread;
    m_shareHistory = shareHistory;
    // Another machine's window places are not ours to take: the reader moves nothing.
    m_effects.applyMainHeight = effects.applyMainHeight;
    for (int part = 0; part < int(m_known.size()); ++part) {
        Known& known = m_known[size_t(part)];
        known.watched = !unread.contains(Journal::partName(part)) && (part != Journal::HistoryPart || shareHistory);
        if (!known.watched) {
            continue;
        }
        // What start-up read (or wrote back after a recovery) stands on disk now.
        FileIdentity identity;
        QByteArray bytes;
        for (int attempt = 0; attempt < 3; ++attempt) {
            identity = FileIdentity();
            bytes.clear();
            if (read(part, &identity, &bytes) != Got::Unsettled) {
                break;
            }
        }
        known.identity = identity;
        if (part == Journal::HistoryPart) {
            // The journal's base of the history stays what start-up read: its changes
            // are recorded from there.
            known.entries = outsidemerge::wholeHistory(bytes).value_or(QStringList());
            known.after = compacttext::toStrings(m_models.history.items());
            continue;
        }
        known.bytes = bytes;
        m_journal.rebase(part, identity, bytes);
    }
    m_watcher.addPath(folder);
    changed();
    m_timer.stop();
}

void OutsideChanges::changed()
{
    // A rename over a file ends its watch: watch the names again, whatever stands there.
    for (int part = 0; part < int(m_known.size()); ++part) {
        if (m_known[size_t(part)].watched && QFile::exists(path(part)) && !m_watcher.files().contains(path(part))) {
            m_watcher.addPath(path(part));
        }
    }
    m_retries = 0;
    m_timer.start(SettleMs);
}

void OutsideChanges::settle()
{
    if (!m_sharing && sharedfolder::othersAtWork(m_folder)) {
        shareChanges();
    }
    bool settled = true;
    for (int part = 0; part < int(m_known.size()); ++part) {
        settled = check(part) && settled;
    }
    // A file the engine is still writing, or one cut short: read it again a little later.
    if (!settled && ++m_retries < Retries) {
        m_timer.start(SettleMs);
    }
}

OutsideChanges::Got OutsideChanges::read(int part, FileIdentity* identity, QByteArray* bytes) const
{
    const Known& known = m_known[size_t(part)];
    FileIdentity before;
    if (!fileidentity::of(path(part), &before)) {
        return Got::Unsettled;
    }
    *identity = before;
    safefile::step("outside identity");
    if (!before.exists()) {
        return Got::Missing;
    }
    if ((known.identity.exists() && before.sameContent(known.identity))
        || (known.own.exists() && before.sameContent(known.own))) {
        return Got::Same;
    }
    if (safefile::readAll(path(part), bytes) != safefile::Read::Ok) {
        return Got::Unsettled;
    }
    safefile::step("outside read");
    // Replaced or written to while it was read: the bytes may be of neither version.
    FileIdentity after;
    if (!fileidentity::of(path(part), &after) || !after.sameContent(before) || after.mtimeNs != before.mtimeNs
        || fileidentity::sha256(*bytes) != before.sha256) {
        return Got::Unsettled;
    }
    const bool whole = part == Journal::PalettePart  ? outsidemerge::wholePalette(*bytes).has_value()
                     : part == Journal::SettingsPart ? outsidemerge::wholeSettings(*bytes).has_value()
                                                     : outsidemerge::wholeHistory(*bytes).has_value();
    return whole ? Got::Changed : Got::Unsettled;
}

bool OutsideChanges::check(int part, bool final)
{
    if (m_folder.isEmpty() || part < 0 || part >= int(m_known.size()) || !m_known[size_t(part)].watched) {
        return true;
    }
    FileIdentity identity;
    QByteArray bytes;
    Got got = read(part, &identity, &bytes);
    for (int attempt = 0; final && got == Got::Unsettled && attempt < 5; ++attempt) {
        QThread::msleep(100);
        bytes.clear();
        got = read(part, &identity, &bytes);
    }
    switch (got) {
    case Got::Same:
    case Got::Missing:
        // Gone: ours is written again at exit, as on a first start.
        return true;
    case Got::Unsettled:
        if (final && identity.exists()) {
            // Not whole, or still moving: ours replaces it now, so it is kept as it is.
            QByteArray now;
            if (safefile::readAll(path(part), &now) == safefile::Read::Ok) {
                qCWarning(lcOutside) << Journal::partName(part) << "changed on disk and was not whole at exit; kept as"
                                     << keepAside(part, now);
            }
        }
        return false;
    case Got::Changed:
        merge(part, identity, bytes, final);
        return true;
    }
    return true;
}

QString OutsideChanges::keepAside(int part, const QByteArray& bytes)
{
    const QString name = outsidemerge::theirsName(m_folder, Journal::partName(part));
    QString error;
    if (!safefile::write(QDir(m_folder).filePath(name), bytes, safefile::Private, &error)) {
        qCWarning(lcOutside) << "could not keep" << name << ":" << error;
        return QString();
    }
    return name;
}

bool OutsideChanges::mergeHistory(Known& known, const QByteArray& bytes)
{
    HistoryList& history = m_models.history;
    const QStringList theirs = *outsidemerge::wholeHistory(bytes);
    const QStringList ours = compacttext::toStrings(history.items());
    QStringList merged =
        outsidemerge::history(known.entries, ours, theirs, qMax(1, m_models.settings.history.RirekiMax));
    // Nothing new on either side, and nothing moved here since the last merge: their
    // order, so that two machines end on one file and do not write it back and forth.
    QStringList sortedMerged = merged;
    QStringList sortedTheirs = theirs;
    std::sort(sortedMerged.begin(), sortedMerged.end());
    std::sort(sortedTheirs.begin(), sortedTheirs.end());
    if (ours == known.after && sortedMerged == sortedTheirs) {
        merged = theirs;
    }
    for (const Journal::Change& c : Journal::historyChanges(history.items(), compacttext::fromStrings(merged))) {
        switch (c.kind) {
        case Journal::Change::Insert:
            history.insert(c.pos, c.text);
            break;
        case Journal::Change::Remove:
            for (int k = 0; k < c.n; ++k) {
                history.removeAt(c.pos);
            }
            break;
        case Journal::Change::Replace:
            history.replace(c.pos, c.text);
            break;
        case Journal::Change::Move: {
            const CompactText text = history.text(c.pos);
            history.removeAt(c.pos);
            history.insert(c.n, text);
            break;
        }
        case Journal::Change::Clear:
            history.clear();
            break;
        default:
            break;
        }
    }
    known.entries = theirs;
    // The changes just applied make the list the merged one: no need to decode it again.
    known.after = merged;
    return ours != known.after;
}

void OutsideChanges::merge(int part, const FileIdentity& identity, const QByteArray& bytes, bool final)
{
    Known& known = m_known[size_t(part)];
    if (part == Journal::HistoryPart) {
        known.identity = identity;
        const bool took = mergeHistory(known, bytes);
        // Written back now (not at exit only): the journal's changes count from the file
        // as it stands, and the other side gets what only we hold. At exit the save follows.
        if (!final) {
            for (const FileFailure& failure : m_journal.saveNow({Journal::HistoryPart}, m_keep)) {
                qCWarning(lcOutside) << "could not write" << failure.file << "after merging:" << failure.reason;
            }
            fileidentity::of(path(part), &known.own);
        }
        if (took) {
            Q_EMIT merged(part);
        }
        return;
    }
    QStringList conflicts;
    bool took = false;
    if (part == Journal::PalettePart) {
        const palettefile::Buttons theirs = *outsidemerge::wholePalette(bytes);
        // A base that is no whole palette (there was none): every button was empty.
        const palettefile::Buttons base = outsidemerge::wholePalette(known.bytes).value_or(palettefile::Buttons());
        const outsidemerge::Result r = outsidemerge::threeWay(
            outsidemerge::slots(base), outsidemerge::slots(m_models.palette.all()), outsidemerge::slots(theirs));
        for (const int slot : r.taken) {
            m_models.palette.set(slot + 1, r.merged.at(slot));
        }
        took = !r.taken.isEmpty();
        for (const int slot : r.conflicts) {
            conflicts.append(outsidemerge::buttonName(slot));
        }
    } else {
        const QStringList theirs = *outsidemerge::wholeSettings(bytes);
        const QStringList ours =
            linesOf(settingsfile::format(m_models.settings, m_windows ? m_windows() : settingsfile::Windows()));
        QStringList base = outsidemerge::wholeSettings(known.bytes).value_or(ours);
        const outsidemerge::Result r = outsidemerge::threeWay(
            base, ours, theirs, [&ours](int line) { return settingsfile::isPlaceLine(ours, line); });
        took = !r.taken.isEmpty();
        if (took) {
            QByteArray text = textfile::encodeFile(r.merged.join(textfile::Crlf) + textfile::Crlf);
            QBuffer buffer(&text);
            buffer.open(QIODevice::ReadOnly);
            settingsfile::read(buffer, m_models.settings, m_effects);
        }
        for (const int slot : r.conflicts) {
            conflicts.append(outsidemerge::settingName(ours, slot));
        }
    }
    known.identity = identity;
    known.bytes = bytes;
    m_journal.rebase(part, identity, bytes);
    if (took) {
        Q_EMIT merged(part);
    }
    if (conflicts.isEmpty()) {
        return;
    }
    // The file holds theirs now: ours goes back to it soon, so that the other side
    // hears of our version too (and keeps it beside its own) before anyone ends.
    if (m_sharing) {
        m_share.start();
    }
    const QString name = Journal::partName(part);
    const QString aside = keepAside(part, bytes);
    QString text = QStringLiteral("「") + name
        + QStringLiteral("」がほかのマシン（または別のプログラム）で変更されたため、読み込み直して合わせました。")
        + textfile::Crlf
        + (part == Journal::PalettePart ? QStringLiteral("次のボタンは両方で変更されていたため、このマシンの内容のままにしました。")
                                        : QStringLiteral("次の設定は両方で変更されていたため、このマシンの内容のままにしました。"));
    for (const QString& slot : conflicts) {
        text += textfile::Crlf + QStringLiteral("　") + slot;
    }
    if (!aside.isEmpty()) {
        text += textfile::Crlf + QStringLiteral("ほかの側の内容は、同じフォルダに「") + aside
            + QStringLiteral("」として残してあります。") + textfile::Crlf + QStringLiteral("　") + m_folder;
    }
    Q_EMIT notice(text);
}
