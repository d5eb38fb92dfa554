#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>

// A history text in as few bytes as it allows: one byte a character when every
// character is below U+0100 (ASCII is the common case), else its UTF-16 units as
// they are. Not UTF-8: Japanese takes three bytes a character there against two,
// and a lone surrogate (a byte the file's encoding could not read, kept as an
// escape) has no UTF-8 form, while UTF-16 keeps every unit exactly.
// Implicitly shared like QString: a copy costs nothing, and copies of one text
// share one `identity`.
class CompactText
{
public:
    CompactText() = default;
    // Implicit: a QString is a text the history can hold.
    CompactText(const QString& text); // NOLINT(google-explicit-constructor)
    /** The text of these Latin-1 bytes (a copy of them). */
    static CompactText fromLatin1(QByteArrayView bytes);
    /** Bytes the caller knows to be ASCII, taken without looking at them again. */
    static CompactText fromAscii(QByteArrayView bytes);

    QString toString() const;
    /** The text's length in UTF-16 units, as QString::size counts. */
    qsizetype size() const { return m_wide ? m_utf16.size() : m_latin1.size(); }
    bool isEmpty() const { return size() == 0; }
    /** One byte a character; `latin1()` holds them. */
    bool isLatin1() const { return !m_wide; }
    /** Latin-1, and every character below U+0080. */
    bool isAscii() const { return !m_wide && m_ascii; }
    QByteArrayView latin1() const { return m_latin1; }
    /** The UTF-16 units of a text that is not Latin-1. */
    QStringView utf16() const { return m_utf16; }
    /** The shared data: two texts with the same identity and size are the same text. */
    const void* identity() const
    {
        return m_wide ? static_cast<const void*>(m_utf16.constData()) : static_cast<const void*>(m_latin1.constData());
    }
    bool sharesWith(const CompactText& other) const
    {
        return identity() == other.identity() && size() == other.size() && m_wide == other.m_wide;
    }

    /** What the history search learnt of this text the first time it met it
     *  (whether it folds one by one), kept as long as the text lives and shared by
     *  every copy; 0 until then. A changed entry is another text, which starts at
     *  0 again. Only UTF-16 texts keep it: the form of the others tells. */
    char searchNote() const { return m_note ? m_note->load(std::memory_order_relaxed) : char(0); }
    /** Const like any cache: the text stays as it is. Safe from several threads. */
    void setSearchNote(char note) const
    {
        if (m_note) {
            m_note->store(note, std::memory_order_relaxed);
        }
    }

    friend bool operator==(const CompactText& a, const CompactText& b);
    friend bool operator!=(const CompactText& a, const CompactText& b) { return !(a == b); }
    friend bool operator==(const CompactText& a, const QString& b);
    friend bool operator!=(const CompactText& a, const QString& b) { return !(a == b); }

private:
    QByteArray m_latin1;
    QString m_utf16;
    bool m_wide = false;
    bool m_ascii = true;
    std::shared_ptr<std::atomic<char>> m_note; // UTF-16 texts only
};

using CompactTexts = QList<CompactText>;

namespace compacttext {
/** The texts as QStrings, and back. */
QStringList toStrings(const CompactTexts& texts);
CompactTexts fromStrings(const QStringList& texts);
} // namespace compacttext
