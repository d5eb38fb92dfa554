#include "core/ClipboardWatch.h"

#include "core/Session.h"
#include "platform/Clipboard.h"
#include "platform/NestingGuard.h"

#include <QElapsedTimer>

ClipboardWatch::ClipboardWatch(Session& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
{
    // For owners that change their data without taking the selection again.
    m_fallback.setInterval(FallbackIntervalMs);
    m_fallback.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &ClipboardWatch::requestEnd);
    connect(&m_session.clipboard, &Clipboard::changed, this, &ClipboardWatch::requestEnd);
    connect(&m_session.guard, &NestingGuard::outermostLeft, this, [this] {
        if (m_pending) {
            requestEnd();
        }
    });
}

void ClipboardWatch::start()
{
    m_running = true;
    m_fallback.start();
}

void ClipboardWatch::stop()
{
    m_running = false;
    m_pending = false;
    m_fallback.stop();
}

void ClipboardWatch::requestEnd()
{
    if (!m_running) {
        return;
    }
    m_pending = true;
    if (m_scheduled) {
        return;
    }
    // Deferred, so that a handler that clears and then sets the clipboard, and
    // sets LastClip beside, is seen once with its final text.
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            if (m_pending && m_session.guard.depth() == 0) {
                endPass();
            }
        },
        Qt::QueuedConnection);
}

int ClipboardWatch::fallbackIntervalFor(qint64 readMs)
{
    return int(qBound(qint64(FallbackIntervalMs), readMs * 1000, qint64(MaxFallbackIntervalMs)));
}

void ClipboardWatch::endPass()
{
    m_pending = false;
    QElapsedTimer took;
    took.start();
    const Clipboard::Read read = m_session.clipboard.readText();
    m_fallback.setInterval(fallbackIntervalFor(took.elapsed()));
    // A failed read is no change: the snapshot stays for the next pass.
    if (!read.ok || read.text == m_session.state.LastClip) {
        return;
    }
    recordChange(read.text);
}

void ClipboardWatch::recordChange(const QString& text)
{
    Session& s = m_session;
    s.ShiftNowAgo(text);
    // A limit below 1 (only a damaged settings file gives one) keeps one entry.
    const int limit = qMax(1, s.state.RirekiMax);
    if (s.history.count() >= limit) {
        s.history.removeAt(limit - 1);
    }
    s.history.insert(0, text);
    s.UpdateTrayTip(text);
    s.state.LastClip = text;
}
