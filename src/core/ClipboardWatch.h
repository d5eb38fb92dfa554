#pragma once

#include "core/CompactText.h"

#include <QObject>
#include <QTimer>

class Clipboard;
class HistoryList;
class NestingGuard;
class NowAgo;
class TrayTip;
struct HistoryState;

// Records every new clipboard text. A pass runs from the snapshot in
// `LastClip` to the comparison at its end; a pass ends soon after the
// clipboard may have changed (the owner's change notice, deferred to the event
// loop, or a slow fallback check), never while a nested event loop is open:
// changes made meanwhile count as at most one, when the outermost one closes.
class ClipboardWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int FallbackIntervalMs = 15000;
    static constexpr int MaxFallbackIntervalMs = 10 * 60 * 1000;
    // After a copy this large, once copying pauses this long, the buffers it
    // passed through are given back to the system.
    static constexpr qsizetype LargeText = 1 << 20;
    static constexpr int GiveBackAfterMs = 1000;
    // Where the clipboard allows it, a read that failed (an owner slow to serve
    // a large text, a transfer cut off) is tried again this long after, doubling,
    // this many times: where the desktop announces new owners nothing else would
    // read that copy again.
    static constexpr int RetryAfterMs = 500;
    static constexpr int MaxRetries = 3;

    ClipboardWatch(Clipboard& clipboard, NestingGuard& guard, HistoryState& state, HistoryList& history,
                   NowAgo& nowAgo, TrayTip& tip, QObject* parent = nullptr);

    /** Starts watching; the snapshot is what `LastClip` holds now. */
    void start();
    void stop();

    /** Ends the current pass now: compares and records. */
    void endPass();
    /** Records `text` as a change: shift, trim, insert, tip. */
    void recordChange(const CompactText& text);

    /** Whether the slow fallback check runs (only where the desktop gives no
     *  notice of a new owner). */
    bool checksWithoutNotice() const { return m_fallback.isActive(); }
    /** The fallback check's interval after a read that took `readMs`: long
     *  enough that checking a huge text costs under a thousandth of a core. */
    static int fallbackIntervalFor(qint64 readMs);
    /** The first retry's wait (tests shorten it). */
    void setRetryAfterMs(int ms) { m_retryAfterMs = ms; }

private:
    void requestEnd();

    Clipboard& m_clipboard;
    NestingGuard& m_guard;
    HistoryState& m_state;
    HistoryList& m_history;
    NowAgo& m_nowAgo;
    TrayTip& m_tip;
    QTimer m_fallback;
    QTimer m_giveBack;
    QTimer m_retry;
    int m_retries = 0;
    int m_retryAfterMs = RetryAfterMs;
    bool m_running = false;
    bool m_pending = false;
    bool m_scheduled = false;
    bool m_reading = false;
    // Counts the clipboard's change notices, so that a read that raced with a
    // change (our own writes included) is thrown away and done again.
    quint64 m_changes = 0;
};
