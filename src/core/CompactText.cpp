#include "core/CompactText.h"

#include <QStringList>

namespace {

// The bits set in any unit of the text: above 0xFF it is not Latin-1, above 0x7F not ASCII.
char16_t unitBits(QStringView text)
{
    const char16_t* p = text.utf16();
    char16_t bits = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        bits |= p[i];
    }
    return bits;
}

bool asciiBytes(QByteArrayView bytes)
{
    unsigned char bits = 0;
    for (const char c : bytes) {
        bits |= static_cast<unsigned char>(c);
    }
    return bits < 0x80;
}

} // namespace

CompactText::CompactText(const QString& text)
{
    const char16_t bits = unitBits(text);
    if (bits > 0xFF) {
        m_utf16 = text; // shared, no copy
        m_wide = true;
        m_ascii = false;
        m_note = std::make_shared<std::atomic<char>>(char(0));
        return;
    }
    m_latin1 = text.toLatin1();
    m_ascii = bits < 0x80;
}

CompactText CompactText::fromLatin1(QByteArrayView bytes)
{
    CompactText t;
    t.m_latin1 = bytes.toByteArray();
    t.m_ascii = asciiBytes(bytes);
    return t;
}

CompactText CompactText::fromAscii(QByteArrayView bytes)
{
    Q_ASSERT(asciiBytes(bytes));
    CompactText t;
    t.m_latin1 = bytes.toByteArray();
    return t;
}

QString CompactText::toString() const
{
    return m_wide ? m_utf16 : QString::fromLatin1(m_latin1);
}

bool operator==(const CompactText& a, const CompactText& b)
{
    if (a.sharesWith(b)) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    // Each text has one form: Latin-1 exactly when it can be.
    if (a.m_wide != b.m_wide) {
        return false;
    }
    return a.m_wide ? a.m_utf16 == b.m_utf16 : a.m_latin1 == b.m_latin1;
}

bool operator==(const CompactText& a, const QString& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    return a.m_wide ? a.m_utf16 == b : QLatin1StringView(a.m_latin1) == b;
}

namespace compacttext {

QStringList toStrings(const CompactTexts& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const CompactText& t : texts) {
        out.append(t.toString());
    }
    return out;
}

CompactTexts fromStrings(const QStringList& texts)
{
    CompactTexts out;
    out.reserve(texts.size());
    for (const QString& t : texts) {
        out.append(CompactText(t));
    }
    return out;
}

} // namespace compacttext
