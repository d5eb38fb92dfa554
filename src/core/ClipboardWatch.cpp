#include "core/ClipboardWatch.h"

#include "core/AppState.h"
#include "core/HistoryList.h"
#include "core/NowAgo.h"
#include "core/TrayTip.h"
#include "platform/Clipboard.h"
#include "platform/Memory.h"
#include "platform/NestingGuard.h"

#include <QElapsedTimer>
#include <QPointer>

ClipboardWatch::ClipboardWatch(Clipboard& clipboard, NestingGuard& guard, HistoryState& state, HistoryList& history,
                               NowAgo& nowAgo, TrayTip& tip, QObject* parent)
    : QObject(parent)
    , m_clipboard(clipboard)
    , m_guard(guard)
    , m_state(state)
    , m_history(history)
    , m_nowAgo(nowAgo)
    , m_tip(tip)
{
    // For owners that change their data without taking the selection again.
    m_fallback.setInterval(FallbackIntervalMs);
    m_fallback.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &ClipboardWatch::requestEnd);
    m_giveBack.setSingleShot(true);
    m_giveBack.setInterval(GiveBackAfterMs);
    connect(&m_giveBack, &QTimer::timeout, this, [] { memory::giveBackFreed(); });
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ClipboardWatch::requestEnd);
    connect(&m_clipboard, &Clipboard::changed, this, [this] {
        ++m_changes;
        // A new copy: the one whose read failed is gone, and this one has its own tries.
        m_retry.stop();
        m_retries = 0;
        requestEnd();
    });
    connect(&m_guard, &NestingGuard::outermostLeft, this, [this] {
        if (m_pending) {
            requestEnd();
        }
    });
}

void ClipboardWatch::start()
{
    m_running = true;
    // Where the desktop announces every new owner, a timer would only wake the
    // program for nothing; the check is for desktops that do not.
    if (!m_clipboard.notifiesChanges()) {
        m_fallback.start();
    }
}

void ClipboardWatch::stop()
{
    m_running = false;
    m_pending = false;
    m_fallback.stop();
    m_retry.stop();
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
            if (m_pending && m_guard.depth() == 0) {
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
    if (m_reading) {
        // One read at a time; this pass ends when it returns.
        m_pending = true;
        return;
    }
    m_reading = true;
    const quint64 changes = m_changes;
    QElapsedTimer took;
    took.start();
    // A large text from another program is received off the UI thread, and
    // put in the form the history keeps there too.
    const Clipboard::Prepare compact = [](const QString& text) {
        const CompactText held(text);
        return Clipboard::Prepared{held, [held] { return held.toString(); }};
    };
    m_clipboard.readTextAsync([self = QPointer<ClipboardWatch>(this), changes, took](const Clipboard::Read& read) {
        if (!self) {
            return;
        }
        self->m_reading = false;
        self->m_fallback.setInterval(fallbackIntervalFor(took.elapsed()));
        if (!self->m_running) {
            return;
        }
        if (changes != self->m_changes || self->m_guard.depth() > 0) {
            // The clipboard changed meanwhile, or a nested loop opened: the
            // text read is stale or may not be recorded now.
            self->requestEnd();
            return;
        }
        // A failed read is no change: the snapshot stays for the next pass,
        // which comes by itself a few times.
        if (!read.ok) {
            if (self->m_retries < MaxRetries && self->m_clipboard.retriesFailedReads()) {
                self->m_retry.start(self->m_retryAfterMs << self->m_retries);
                ++self->m_retries;
            }
            return;
        }
        self->m_retries = 0;
        if (read.text.size() >= LargeText) {
            // Also a large text of our own, read back, went through buffers.
            self->m_giveBack.start();
        }
        const auto* held = std::any_cast<CompactText>(&read.prepared);
        if (held ? *held == self->m_state.LastClip : self->m_state.LastClip == read.text) {
            return;
        }
        self->recordChange(held ? *held : CompactText(read.text));
    }, compact);
}

void ClipboardWatch::recordChange(const CompactText& text)
{
    m_nowAgo.ShiftNowAgo(text);
    // A limit below 1 (only a damaged settings file gives one) keeps one entry.
    const int limit = qMax(1, m_state.RirekiMax);
    if (m_history.count() >= limit) {
        m_history.removeAt(limit - 1);
    }
    m_history.insert(0, text);
    m_tip.UpdateTrayTip(text);
    m_state.LastClip = text;
    if (text.size() >= LargeText) {
        m_giveBack.start();
    }
}
