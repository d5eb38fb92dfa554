#include "files/Journal.h"

#include "core/AlarmRows.h"
#include "core/ButtonTexts.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/HistoryFile.h"
#include "files/PaletteFile.h"
#include "files/SafeFile.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QFileInfo>

Q_LOGGING_CATEGORY(lcJournal, "nurevo.journal")

namespace {

const QByteArray Magic = QByteArrayLiteral("NUREVO-JOURNAL 1\n");

// Each part: its file name, a newline, its length in decimal, a newline, the bytes.
// The length has a fixed width, so that a part written piece by piece can have it
// filled in afterwards; a reader takes any width.
constexpr int LengthWidth = 20;

QByteArray partHead(const QString& name, qint64 length)
{
    return name.toUtf8() + '\n' + QByteArray::number(length).rightJustified(LengthWidth, '0') + '\n';
}

void appendPart(QByteArray& out, const QString& name, const QByteArray& bytes)
{
    out += partHead(name, bytes.size()) + bytes;
}

bool takePart(const QByteArray& data, qsizetype& pos, QByteArray& name, QByteArray& bytes)
{
    const qsizetype nameEnd = data.indexOf('\n', pos);
    if (nameEnd < 0) {
        return false;
    }
    const qsizetype lenEnd = data.indexOf('\n', nameEnd + 1);
    if (lenEnd < 0) {
        return false;
    }
    bool ok = false;
    const qlonglong len = data.mid(nameEnd + 1, lenEnd - nameEnd - 1).toLongLong(&ok);
    if (!ok || len < 0 || lenEnd + 1 + len > data.size()) {
        return false;
    }
    name = data.mid(pos, nameEnd - pos);
    bytes = data.mid(lenEnd + 1, len);
    pos = lenEnd + 1 + len;
    return true;
}

const QString Names[3] = {palettefile::FileName, settingsfile::FileName, historyfile::FileName};

// The journal's name when it is kept aside: its own time, and a number should
// that name be taken.
QString asideName(const QDir& folder, const QDateTime& when)
{
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = QStringLiteral("nurevo_journal_%1.dat").arg(stamp);
    for (int n = 2; folder.exists(name); ++n) {
        name = QStringLiteral("nurevo_journal_%1_%2.dat").arg(stamp).arg(n);
    }
    return name;
}

} // namespace

int Journal::modeFor(const QString& historyPath)
{
    // Private, or as strict as the history file it copies when that one is
    // stricter; always readable by its owner, who needs it back.
    const int history = safefile::modeOf(historyPath);
    return history < 0 ? 0600 : (0600 & history) | 0400;
}

QString Journal::fileName()
{
    return QStringLiteral("nurevo_journal.dat");
}

Journal::Texts Journal::texts(const datafiles::Source& source, const settingsfile::Windows& windows)
{
    return {palettefile::format(source.palette.all()), settingsfile::format(source.settings, windows),
            historyfile::format(source.history.items())};
}

QByteArray Journal::container(const Texts& texts)
{
    QByteArray out = Magic;
    for (int i = 0; i < 3; ++i) {
        appendPart(out, Names[i], textfile::encodeFile(texts[i]));
    }
    return out;
}

std::optional<Journal::Parts> Journal::parse(const QByteArray& data)
{
    if (!data.startsWith(Magic)) {
        return std::nullopt;
    }
    qsizetype pos = Magic.size();
    Parts parts;
    for (int i = 0; i < 3; ++i) {
        QByteArray name;
        if (!takePart(data, pos, name, parts[size_t(i)]) || QString::fromUtf8(name) != Names[i]) {
            return std::nullopt;
        }
    }
    return parts;
}

void Journal::apply(const Parts& parts, const datafiles::Target& target, const settingsfile::Effects& effects)
{
    QByteArray bytes = parts[0];
    QBuffer palette(&bytes);
    palette.open(QIODevice::ReadOnly);
    palettefile::read(palette, target.palette.edit());
    target.palette.markChanged();
    bytes = parts[1];
    QBuffer settings(&bytes);
    settings.open(QIODevice::ReadOnly);
    settingsfile::read(settings, target.settings, effects);
    // The history straight from its part: the reader takes bytes, no device copy of them.
    historyfile::read(QByteArrayView(parts[2]), target.history,
                      historyfile::readLimit(target.settings.history, target.settings.settings));
}

bool Journal::restore(const QByteArray& data, const datafiles::Target& target, const settingsfile::Effects& effects)
{
    const std::optional<Parts> parts = parse(data);
    if (!parts) {
        return false;
    }
    apply(*parts, target, effects);
    return true;
}

bool Journal::write(QIODevice& device, const QString& palette, const QString& settings, const QStringList& history,
                    QString* error)
{
    QByteArray head = Magic;
    appendPart(head, Names[0], textfile::encodeFile(palette));
    appendPart(head, Names[1], textfile::encodeFile(settings));
    if (!safefile::writeAll(device, head, error)) {
        return false;
    }
    // The history record by record, its length filled in when it is known.
    const qint64 lengthAt = device.pos() + Names[2].toUtf8().size() + 1;
    if (!safefile::writeAll(device, partHead(Names[2], 0), error)) {
        return false;
    }
    const qint64 start = device.pos();
    if (!historyfile::write(device, history, error)) {
        return false;
    }
    const qint64 end = device.pos();
    const QByteArray length = QByteArray::number(end - start).rightJustified(LengthWidth, '0');
    if (!device.seek(lengthAt) || !safefile::writeAll(device, length, error) || !device.seek(end)) {
        if (error && error->isEmpty()) {
            *error = device.errorString();
        }
        return false;
    }
    return true;
}

Journal::Recovery Journal::recover(const QString& folder, const datafiles::Target& target, const settingsfile::Effects& effects,
                                   const QStringList& unreadable)
{
    const QDir dir(folder);
    const QString path = dir.filePath(fileName());
    QByteArray data;
    switch (safefile::readAll(path, &data)) {
    case safefile::Read::Missing:
        return {};
    case safefile::Read::Failed:
        return {Recovery::Unreadable, QString()};
    case safefile::Read::Ok:
        break;
    }
    const QDateTime written = QFileInfo(path).lastModified();
    auto setAside = [&](Recovery::Outcome outcome) {
        const QString name = asideName(dir, written);
        if (!QFile::rename(path, dir.filePath(name))) {
            qCWarning(lcJournal) << "could not keep the old journal as" << name;
        }
        return Recovery{outcome, name};
    };
    const std::optional<Parts> parts = parse(data);
    if (!parts) {
        return setAside(Recovery::SetAsideDamaged);
    }
    // A data file written after the journal (a later exit that saved, a file put
    // back from a backup) is newer than what the journal holds.
    for (const QString& name : Names) {
        const QFileInfo file(dir.filePath(name));
        if (file.exists() && file.lastModified() >= written) {
            return setAside(Recovery::SetAsideOlder);
        }
    }
    data.clear();
    apply(*parts, target, effects);
    // What was recovered goes into the files now, so that no way of ending this run
    // can lose it; a file that could not be read is not replaced.
    bool allWritten = true;
    for (int i = 0; i < 3; ++i) {
        QString error;
        if (unreadable.contains(Names[i])) {
            allWritten = false;
        } else if (!safefile::write(dir.filePath(Names[i]), (*parts)[size_t(i)], safefile::Private, &error)) {
            qCWarning(lcJournal) << "could not write the recovered" << Names[i] << ":" << error;
            allWritten = false;
        }
    }
    if (allWritten) {
        QFile::remove(path);
        return {Recovery::Restored, QString()};
    }
    return setAside(Recovery::RestoredKept);
}

Journal::Journal(const datafiles::Target& models, std::function<settingsfile::Windows()> windows, QObject* parent)
    : QObject(parent)
    , m_models(models)
    , m_windows(std::move(windows))
{
    // One writer thread, so that writes land in the order they were made.
    m_writer.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    m_timer.setInterval(DebounceMs);
    connect(&m_timer, &QTimer::timeout, this, &Journal::writeNow);
    connect(&m_models.history, &HistoryList::changed, this, [this] {
        m_historyChanged = true;
        markDirty();
    });
    connect(&m_models.palette, &ButtonTexts::changed, this, &Journal::markDirty);
    connect(&m_models.settings.settings, &Settings::changed, this, &Journal::markDirty);
    connect(&m_models.settings.rows, &AlarmRows::changed, this, &Journal::markDirty);
}

void Journal::start()
{
    // The data folder of this run, whatever a file dialog does to the current directory later.
    m_path = QDir::current().absoluteFilePath(fileName());
    m_running = true;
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

void Journal::writeNow()
{
    const settingsfile::Windows windows = m_windows ? m_windows() : settingsfile::Windows();
    // Only the two small files are formatted here. The history goes to the writer
    // as the list itself, shared with the model until either changes (no copy of
    // its texts), and is encoded there, off the UI thread, record by record.
    const QString palette = palettefile::format(m_models.palette.all());
    const QString settings = settingsfile::format(m_models.settings, windows);
    if (!m_historyChanged && palette == m_palette && settings == m_settings && !m_failed->load()) {
        return;
    }
    m_historyChanged = false;
    m_palette = palette;
    m_settings = settings;
    const QString path = m_path.isEmpty() ? QDir::current().absoluteFilePath(fileName()) : m_path;
    const int mode = modeFor(QFileInfo(path).dir().filePath(historyfile::FileName));
    m_writer.start([path, mode, palette, settings, history = m_models.history.items(), failed = m_failed] {
        QString error;
        const bool ok = safefile::write(
            path,
            [&](QIODevice& device, QString* why) { return Journal::write(device, palette, settings, history, why); },
            {mode, mode}, &error);
        if (!ok) {
            qCWarning(lcJournal) << "could not write the recovery journal:" << error;
        }
        failed->store(!ok);
    });
}

void Journal::waitForWrites()
{
    m_writer.waitForDone();
}

void Journal::remove()
{
    stop();
    m_writer.waitForDone();
    const QString path = m_path.isEmpty() ? QDir::current().absoluteFilePath(fileName()) : m_path;
    // Only a journal we wrote: a FIFO or a folder by its name is not ours to delete.
    if (safefile::probe(path) == safefile::Read::Ok) {
        QFile::remove(path);
    }
    m_palette.clear();
    m_settings.clear();
    m_historyChanged = true;
    m_failed->store(false);
}
