/*
 * Gives the program's logic a clipboard over a Wayland data-control session that runs on a thread
 * of its own. Requests are queued to that thread, and results come back through a promise or a
 * queued call. The text last written is also kept in m_own, so reads of our own selection need no
 * round trip. A generation number ties each write to the loss report that may follow it.
 */
#include "platform/DataControlClipboard.h"

#include "platform/WaylandSession.h"
#include "platform/wayland/DataControlSession.h"

#include <chrono>
#include <future>

using datacontrol::Session;

bool DataControlClipboard::offered()
{
    return isWaylandSession() && Session::offered();
}

// Null outside a Wayland session or when the session cannot connect, so the caller must check the
// result.
std::unique_ptr<DataControlClipboard> DataControlClipboard::open(QObject* parent)
{
    if (!isWaylandSession()) {
        return nullptr;
    }
    std::unique_ptr<Session> session = Session::connect(&Clipboard::isSecretMark);
    if (!session) {
        return nullptr;
    }
    return std::unique_ptr<DataControlClipboard>(new DataControlClipboard(std::move(session), parent));
}

// Ownership leaves the unique_ptr because the session has to be deleted on the worker thread,
// which the destructor arranges.
DataControlClipboard::DataControlClipboard(std::unique_ptr<Session> session, QObject* parent)
    : Clipboard(parent)
    , m_session(session.release())
{
    m_thread.setObjectName(QStringLiteral("nurevo-wayland-clipboard"));
    m_session->moveToThread(&m_thread);
    connect(m_session, &Session::lost, this, [this](quint64 generation) {
        // A loss report may arrive after a newer write. If write 2 follows write 1, the report for
        // 1 no longer matches and the text of 2 stays.
        if (generation == m_generation) {
            m_own.reset();
        }
    });
    connect(m_session, &Session::selectionChanged, this, &Clipboard::changed);
    m_thread.start();
    // Queued, so that start() runs on the worker thread once its event loop is running.
    QMetaObject::invokeMethod(m_session, [s = m_session] { s->start(); }, Qt::QueuedConnection);
}

DataControlClipboard::~DataControlClipboard()
{
    // The session's notifiers belong to its thread: end it there.
    QMetaObject::invokeMethod(
        m_session,
        [s = m_session] {
            delete s;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // The thread must have ended before the m_thread member is destroyed; quit() above lets this
    // return.
    m_thread.wait();
}

QByteArray DataControlClipboard::protocol() const
{
    return m_session->protocol();
}

Clipboard::Read DataControlClipboard::readText(Secrets secrets)
{
    if (m_own) {
        return {true, *m_own};
    }
    // Shared with the queued call, because the worker may still set the value after the wait below
    // has timed out.
    auto promise = std::make_shared<std::promise<Read>>();
    std::future<Read> result = promise->get_future();
    QMetaObject::invokeMethod(
        m_session,
        [s = m_session, secrets, promise] {
            s->readText(secrets == Secrets::Allow, true,
                        [promise](const datacontrol::Read& r) { promise->set_value({r.ok, r.text}); });
        },
        Qt::QueuedConnection);
    // The worker gives up on a silent source by itself; this bound only covers
    // a worker that is busy with an earlier, slow transfer.
    if (result.wait_for(std::chrono::milliseconds(Session::ReadTimeoutMs + 500)) != std::future_status::ready) {
        return {false, QString()};
    }
    return result.get();
}

void DataControlClipboard::readTextAsync(std::function<void(const Read&)> done, Prepare prepare)
{
    // Our own text is handed over at once, before this call returns, and `prepare` is not run on
    // it.
    if (m_own) {
        done({true, *m_own});
        return;
    }
    QMetaObject::invokeMethod(
        m_session,
        [this, s = m_session, done = std::move(done), prepare = std::move(prepare)] {
            s->readText(false, false, [this, done, prepare](const datacontrol::Read& r) {
                // On the session's thread, where the text arrived.
                Read read{r.ok, r.text};
                if (prepare && read.ok) {
                    read.prepared = prepare(read.text).held;
                }
                // Posted back so that `done` runs on this object's thread; Qt drops the call if
                // the object is destroyed first.
                QMetaObject::invokeMethod(
                    this, [done, read = std::move(read)] { done(read); }, Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

void DataControlClipboard::write(const QString& text, bool keepOtherFormats)
{
    const quint64 generation = ++m_generation;
    // Set before the worker has done anything, so a read straight after a write already gives the
    // new text.
    m_own = text;
    QMetaObject::invokeMethod(
        m_session, [s = m_session, generation, text, keepOtherFormats] { s->write(generation, text, keepOtherFormats); },
        Qt::QueuedConnection);
}

void DataControlClipboard::setText(const QString& text)
{
    write(text, true);
}

void DataControlClipboard::clearAndSetText(const QString& text)
{
    write(text, false);
}

void DataControlClipboard::clear()
{
    // A loss report still on its way for the old text no longer matches after this.
    ++m_generation;
    m_own.reset();
    QMetaObject::invokeMethod(m_session, [s = m_session] { s->clear(); }, Qt::QueuedConnection);
}
