#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>
#include <optional>

// A history text in as few bytes as it allows, in one of three forms, chosen by
// the text alone so that equal texts are held alike: one byte a character when
// every character is below U+0100 (ASCII is the common case); else its CP932
// bytes (the data files' own encoding: two bytes a Japanese character, one for
// ASCII and half-width katakana) when CP932 gives back exactly these units;
// else its UTF-16 units as they are. Not UTF-8: Japanese takes three bytes a
// character there, and a lone surrogate (a byte the file's encoding could not
// read, kept as an escape) has no UTF-8 form, while UTF-16 keeps every unit.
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
    /** The text of these CP932 bytes (a copy of them, or of their Latin-1 form),
     *  when they are the very bytes its CP932 form holds; nothing when they are not
     *  (a code CP932 writes otherwise, a byte it does not define): the caller
     *  decodes those. */
    static std::optional<CompactText> fromCp932(QByteArrayView bytes);

    QString toString() const;
    /** The text's length in UTF-16 units, as QString::size counts. */
    qsizetype size() const { return m_form == Utf16 ? m_utf16.size() : m_size; }
    bool isEmpty() const { return size() == 0; }
    /** One byte a character; `latin1()` holds them. */
    bool isLatin1() const { return m_form == Latin1; }
    /** Latin-1, and every character below U+0080. */
    bool isAscii() const { return m_form == Latin1 && m_ascii; }
    /** CP932 bytes, one UTF-16 unit a code; `cp932()` holds them. */
    bool isCp932() const { return m_form == Cp932; }
    /** UTF-16 units; `utf16()` holds them. */
    bool isUtf16() const { return m_form == Utf16; }
    QByteArrayView latin1() const { return m_form == Latin1 ? QByteArrayView(m_bytes) : QByteArrayView(); }
    QByteArrayView cp932() const { return m_form == Cp932 ? QByteArrayView(m_bytes) : QByteArrayView(); }
    QStringView utf16() const { return m_utf16; }
    /** The shared data: two texts with the same identity and size are the same text. */
    const void* identity() const
    {
        return m_form == Utf16 ? static_cast<const void*>(m_utf16.constData())
                               : static_cast<const void*>(m_bytes.constData());
    }
    bool sharesWith(const CompactText& other) const
    {
        return identity() == other.identity() && size() == other.size() && m_form == other.m_form;
    }

    /** What the history search learnt of this text the first time it met it
     *  (whether it folds one by one), kept as long as the text lives and shared by
     *  every copy; 0 until then. A changed entry is another text, which starts at
     *  0 again. Only UTF-16 and CP932 texts keep it: a Latin-1 text's form tells. */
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
    enum Form : char { Latin1, Cp932, Utf16 };
    QByteArray m_bytes; // Latin-1 or CP932
    QString m_utf16;
    qsizetype m_size = 0; // in UTF-16 units, for the byte forms
    Form m_form = Latin1;
    bool m_ascii = true;
    std::shared_ptr<std::atomic<char>> m_note; // UTF-16 and CP932 texts only
};

using CompactTexts = QList<CompactText>;

namespace compacttext {
/** The texts as QStrings, and back. */
QStringList toStrings(const CompactTexts& texts);
CompactTexts fromStrings(const QStringList& texts);
/** The UTF-16 units of CP932 bytes that are a CP932 text's own (see `cp932()`),
 *  appended to `out`. */
void appendCp932(QString& out, QByteArrayView bytes);
/** The largest length up to `max` at which CP932 bytes of a text can be cut
 *  between two codes. */
qsizetype cp932Cut(QByteArrayView bytes, qsizetype max);
} // namespace compacttext
