#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <functional>
#include <memory>

// Reads the CLIPBOARD selection over a private X connection, with a bounded
// wait, so that an owner that never answers cannot freeze the program (Qt's
// own read blocks the UI thread for up to 15 s). Used only when the program
// does not own the selection itself: its own Qt connection would have to
// answer, and it is blocked while we wait here.
class X11Selection
{
public:
    enum class Status { Ok, NoOwner, TimedOut, Refused, Error };

    struct Result
    {
        Status status = Status::Error;
        QByteArray data;
        // The type and format the owner gave its reply ("UTF8_STRING", 8).
        QByteArray type;
        int format = 0;
    };

    // However chatty an owner is, one request never takes longer than this.
    static constexpr int DefaultTotalLimitMs = 10000;

    /** Connects to $DISPLAY; nullptr when there is no X server. */
    static std::unique_ptr<X11Selection> open();
    ~X11Selection();

    /** Whether the private connection still works; a broken one answers nothing. */
    bool isConnected() const;
    /** Whether the server has XFixes, through which Qt learns of every new owner. */
    bool hasXFixes() const;
    /** Whether any client owns CLIPBOARD. Cheap: one round trip to the server. */
    bool hasOwner();
    /** The window that owns CLIPBOARD; 0 when none or the connection broke.
     *  The same id on every connection to the server. */
    quint32 owner();
    /** The atom names the owner offers (TARGETS); empty on failure. */
    QByteArrayList targets(int idleTimeoutMs, Status* status = nullptr, int totalLimitMs = DefaultTotalLimitMs);
    /** The data of one target (for example "UTF8_STRING"), INCR transfers
     *  included; status TimedOut when the owner is silent for idleTimeoutMs or
     *  the whole request takes longer than totalLimitMs, Refused when it declines
     *  the target, Error when data exceeds `cap`. A `stop` that turns true
     *  ends the wait within StopCheckMs, as a timeout. */
    Result fetch(const QByteArray& target, int idleTimeoutMs, qsizetype cap, int totalLimitMs = DefaultTotalLimitMs,
                 const std::function<bool()>& stop = {});

    static constexpr int StopCheckMs = 50;

private:
    X11Selection();
    struct Impl;
    std::unique_ptr<Impl> d;
};
