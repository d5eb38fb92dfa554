#include "files/Journal.h"

#include "core/Session.h"
#include "files/HistoryFile.h"
#include "files/PaletteFile.h"
#include "files/SafeFile.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QFileInfo>

Q_LOGGING_CATEGORY(lcJournal, "nurevo.journal")

namespace {

const QByteArray Magic = QByteArrayLiteral("NUREVO-JOURNAL 1\n");

// Each part: its file name, a newline, its length in decimal, a newline, the bytes.
void appendPart(QByteArray& out, const QString& name, const QByteArray& bytes)
{
    out += name.toUtf8() + '\n' + QByteArray::number(bytes.size()) + '\n' + bytes;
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

bool writeFile(const QString& path, const QByteArray& data, int mode)
{
    QString error;
    if (!safefile::write(path, data, {mode, mode}, &error)) {
        qCWarning(lcJournal) << "could not write the recovery journal:" << error;
        return false;
    }
    return true;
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

Journal::Texts Journal::texts(const Session& session, const settingsfile::Windows& windows)
{
    return {palettefile::format(session.state.ButtonText.all()), settingsfile::format(session, windows),
            historyfile::format(session.history.items())};
}

QByteArray Journal::container(const Texts& texts)
{
    QByteArray out = Magic;
    for (int i = 0; i < 3; ++i) {
        appendPart(out, Names[i], textfile::encodeFile(texts[i]));
    }
    return out;
}

bool Journal::restore(const QByteArray& data, Session& session, const settingsfile::Effects& effects)
{
    if (!data.startsWith(Magic)) {
        return false;
    }
    qsizetype pos = Magic.size();
    QByteArray parts[3];
    for (int i = 0; i < 3; ++i) {
        QByteArray name;
        if (!takePart(data, pos, name, parts[i]) || QString::fromUtf8(name) != Names[i]) {
            return false;
        }
    }
    QBuffer palette(&parts[0]);
    palette.open(QIODevice::ReadOnly);
    palettefile::read(palette, session.state.ButtonText.edit());
    session.state.ButtonText.markChanged();
    QBuffer settings(&parts[1]);
    settings.open(QIODevice::ReadOnly);
    settingsfile::read(settings, session, effects);
    QBuffer history(&parts[2]);
    history.open(QIODevice::ReadOnly);
    historyfile::read(history, session.history, historyfile::readLimit(session.state, session.settings));
    return true;
}

Journal::Journal(Session& session, std::function<settingsfile::Windows()> windows, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_windows(std::move(windows))
{
    // One writer thread, so that writes land in the order they were made.
    m_writer.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    m_timer.setInterval(DebounceMs);
    connect(&m_timer, &QTimer::timeout, this, &Journal::writeNow);
    connect(&m_session.history, &HistoryList::changed, this, [this] {
        m_historyChanged = true;
        markDirty();
    });
    connect(&m_session.state.ButtonText, &ButtonTexts::changed, this, &Journal::markDirty);
    connect(&m_session.settings, &Settings::changed, this, &Journal::markDirty);
    connect(&m_session.alarm, &AlarmRows::changed, this, &Journal::markDirty);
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
    // A large history is formatted again only when it changed: a snippet or an
    // option marks the journal too, and leaves the history as it was.
    Texts now{palettefile::format(m_session.state.ButtonText.all()), settingsfile::format(m_session, windows),
              m_historyChanged ? historyfile::format(m_session.history.items()) : m_written[2]};
    m_historyChanged = false;
    if (now == m_written && !m_failed->load()) {
        return;
    }
    m_written = now;
    const QString path = m_path.isEmpty() ? QDir::current().absoluteFilePath(fileName()) : m_path;
    const int mode = modeFor(QFileInfo(path).dir().filePath(historyfile::FileName));
    // Encoding a large history takes a while: not on the UI thread.
    m_writer.start([path, mode, now = std::move(now), failed = m_failed] {
        failed->store(!writeFile(path, container(now), mode));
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
    QFile::remove(m_path.isEmpty() ? QDir::current().absoluteFilePath(fileName()) : m_path);
    m_written = Texts();
    m_historyChanged = true;
    m_failed->store(false);
}
