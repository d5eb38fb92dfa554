#pragma once

#include <QString>

#include <functional>
#include <optional>

// What a read of another program's clipboard means, on X11 and on Wayland
// alike:
// - the text read is what the history gets, unless a password manager marked
//   it secret and the user did not ask for it on purpose;
// - when the clipboard empties because its source program left, the last
//   text read comes back, never a secret and never a text cut short;
// - the clipboard's changes that our own writes cause are no reads.
// The backend reports what happened and does what the answers say; the
// selection's state is its own, so it checks the selection again before a
// put-back.
class ClipboardPolicy
{
public:
    // What a finished read of another program's selection found.
    enum class Found {
        Text,   // a text, delivered whole
        NoText, // formats without text (a picture): the empty text
        Failed, // no answer in time, cut short, over our bounds, or an error
    };

    struct Read
    {
        bool ok = false;
        QString text;
    };

    /** The mark our put-back carries, as KDE's clipboard does: a compositor
     *  or another clipboard manager that knows it lets a newer copy win. */
    static constexpr const char* PutBackMark = "application/x-kde-onlyReplaceEmpty";

    /** Gives the kept text when it is put back; held by the caller's own form
     *  of it, so that a large text is not kept twice. */
    using Keeper = std::function<QString()>;

    /** A read of another program's selection began. */
    void readStarted();
    /** That read ended. `secret`: its formats carry a password manager's
     *  mark; `allowSecret`: the user asked for the text on purpose; `keeper`,
     *  when given, gives `text` again. Returns what the read gives the caller. */
    Read readEnded(Found found, const QString& text, bool secret, bool allowSecret, Keeper keeper = {});

    /** The selection became empty while another program owned it. True when
     *  a put-back is due now; while a read is in flight it is decided when
     *  that read ends (see putBackDue()). */
    bool emptied();
    /** Whether a put-back is due, after emptied() or after the read that was
     *  in flight when the selection emptied. */
    bool putBackDue() const { return m_due; }
    /** The text to put back once the caller has checked the selection again:
     *  none when it is no longer empty (a newer copy landed meanwhile) or
     *  there is nothing to keep. Ends the due put-back either way. */
    std::optional<QString> putBack(bool stillEmpty);
    /** The same, giving the text in its keeper's form; null for none. */
    Keeper putBackKept(bool stillEmpty);

    /** Our own text became the selection. */
    void wrote(const QString& text);
    /** A kept text became the selection again (a put-back). */
    void wroteKept(Keeper keeper);
    /** The user emptied the clipboard: nothing to put back. */
    void cleared();
    /** Our own source is the selection: its changes are no departure. */
    bool ours() const { return m_ours; }
    /** Another program's copy replaced ours. */
    void lostOwnership() { m_ours = false; }

    /** What would be put back now. */
    std::optional<QString> kept() const { return m_keep ? std::optional<QString>(m_keep()) : std::nullopt; }

private:
    void keep(const QString& text) { m_keep = [text] { return text; }; }

    Keeper m_keep;
    int m_reading = 0;
    bool m_emptiedWhileReading = false;
    bool m_due = false;
    bool m_ours = false;
};
