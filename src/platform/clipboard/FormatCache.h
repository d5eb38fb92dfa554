#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QPair>

// The formats besides text of another program's clipboard, fetched when its
// text is read, so that a text of ours set over it (the Ago text, a history
// entry, a date) keeps them without asking that program while the user
// waits. On X11 they can be read only from their owner and only before we
// take the selection; an owner that lists formats it never serves would
// otherwise hold the click up.
// One content at a time and at most `Cap` bytes: a new copy drops the old
// one's formats before its own arrive. A secret's formats are never kept.
class FormatCache
{
public:
    static constexpr qsizetype Cap = 32 * 1024 * 1024;

    using Formats = QList<QPair<QByteArray, QByteArray>>;

    /** Whether a format is copied along when only the text is replaced: not
     *  a text (ours replaces it), not a target of the selection protocol, not
     *  a password manager's mark nor our put-back's. */
    static bool copiesAlong(const QByteArray& format);

    /** The selection got a new owner or a new content, also one of ours:
     *  what was kept goes, and fetches begun before are dropped. */
    void changed();
    /** The content a read starts on; hand it back to begin() and add(). */
    quint64 generation() const { return m_generation; }

    /** A read begun on `generation` found `owner` offering `formats`: the
     *  formats to fetch now. None for a secret, a stale read, or a content
     *  whose fetch has begun already. */
    QByteArrayList begin(quint64 generation, quint32 owner, const QByteArrayList& formats, bool secret);
    /** One fetched format; false when dropped (a stale fetch, a format not
     *  asked for or already held, or over the cap). */
    bool add(quint64 generation, const QByteArray& format, const QByteArray& data);
    /** What is kept of `owner`'s current content; nothing for another owner. */
    Formats formatsOf(quint32 owner) const;
    /** The bytes held. */
    qsizetype size() const { return m_size; }

private:
    quint64 m_generation = 0;
    bool m_begun = false;
    quint32 m_owner = 0;
    QByteArrayList m_wanted;
    Formats m_formats;
    qsizetype m_size = 0;
};
