#include "platform/clipboard/FormatCache.h"

#include "platform/clipboard/ClipboardPolicy.h"

bool FormatCache::copiesAlong(const QByteArray& format)
{
    // Names without a slash are the selection's own targets (TARGETS,
    // TIMESTAMP) and X11's text names (UTF8_STRING, STRING).
    return format.contains('/') && !format.startsWith("text/plain") && !format.startsWith("application/x-qt-")
        && !format.endsWith("passwordManagerHint") && format != ClipboardPolicy::PutBackMark;
}

void FormatCache::changed()
{
    ++m_generation;
    m_begun = false;
    m_owner = 0;
    m_wanted.clear();
    m_formats.clear();
    m_size = 0;
}

QByteArrayList FormatCache::begin(quint64 generation, quint32 owner, const QByteArrayList& formats, bool secret)
{
    if (generation != m_generation || m_begun || owner == 0) {
        return {};
    }
    m_begun = true;
    m_owner = owner;
    m_wanted.clear();
    if (secret) {
        // Whatever else a password manager offers stays with it.
        return m_wanted;
    }
    for (const QByteArray& f : formats) {
        if (copiesAlong(f) && !m_wanted.contains(f)) {
            m_wanted.append(f);
        }
    }
    return m_wanted;
}

bool FormatCache::add(quint64 generation, const QByteArray& format, const QByteArray& data)
{
    if (generation != m_generation || !m_wanted.removeOne(format) || data.size() > Cap - m_size) {
        return false;
    }
    m_formats.append({format, data});
    m_size += data.size();
    return true;
}

FormatCache::Formats FormatCache::formatsOf(quint32 owner) const
{
    return owner != 0 && owner == m_owner ? m_formats : Formats();
}
