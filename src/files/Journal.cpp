#include "files/Journal.h"

#include "core/Session.h"
#include "files/HistoryFile.h"
#include "files/PaletteFile.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QWidget>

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

template <typename Write>
QByteArray bytesOf(Write write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return bytes;
}

} // namespace

QString Journal::fileName()
{
    return QStringLiteral("nurevo_journal.dat");
}

QByteArray Journal::snapshot(const Session& session, const settingsfile::Windows& windows)
{
    QByteArray out = Magic;
    appendPart(out, palettefile::FileName,
               bytesOf([&](QIODevice& d) { palettefile::write(d, session.state.ButtonText); }));
    appendPart(out, settingsfile::FileName,
               bytesOf([&](QIODevice& d) { settingsfile::write(d, session, windows); }));
    appendPart(out, historyfile::FileName,
               bytesOf([&](QIODevice& d) { historyfile::write(d, session.history.items()); }));
    return out;
}

bool Journal::restore(const QByteArray& data, Session& session, const settingsfile::Effects& effects)
{
    if (!data.startsWith(Magic)) {
        return false;
    }
    qsizetype pos = Magic.size();
    QByteArray parts[3];
    const QString names[3] = {palettefile::FileName, settingsfile::FileName, historyfile::FileName};
    for (int i = 0; i < 3; ++i) {
        QByteArray name;
        if (!takePart(data, pos, name, parts[i]) || QString::fromUtf8(name) != names[i]) {
            return false;
        }
    }
    QBuffer palette(&parts[0]);
    palette.open(QIODevice::ReadOnly);
    palettefile::read(palette, session.state.ButtonText);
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
    m_timer.setSingleShot(true);
    m_timer.setInterval(DebounceMs);
    connect(&m_timer, &QTimer::timeout, this, &Journal::writeNow);
    connect(&m_session.history, &HistoryList::changed, this, &Journal::markDirty);
}

void Journal::start()
{
    m_running = true;
    // Snippets, options, alarms and window places change only through the
    // user's hands: any input to our windows may have changed one of them.
    QCoreApplication::instance()->installEventFilter(this);
}

void Journal::stop()
{
    m_running = false;
    m_timer.stop();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

void Journal::markDirty()
{
    if (m_running && !m_timer.isActive()) {
        m_timer.start();
    }
}

bool Journal::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        markDirty();
        break;
    case QEvent::Move:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            markDirty();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool Journal::writeNow()
{
    const QByteArray data = snapshot(m_session, m_windows ? m_windows() : settingsfile::Windows());
    if (data == m_written) {
        return true;
    }
    QSaveFile file(fileName());
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()
        || file.error() != QFileDevice::NoError || !file.commit()) {
        file.cancelWriting();
        qCWarning(lcJournal) << "could not write the recovery journal:" << file.errorString();
        return false;
    }
    m_written = data;
    return true;
}

void Journal::remove()
{
    stop();
    QFile::remove(fileName());
    m_written.clear();
}
