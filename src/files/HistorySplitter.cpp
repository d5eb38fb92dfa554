#include "files/HistorySplitter.h"

#include "files/HistoryFile.h"

#include <algorithm>
#include <cstring>

namespace historyfile {

namespace {

const QByteArray SeparatorBytes = Separator.toLatin1();
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL) {
            return false;
        }
    }
    for (; p < end; ++p) {
        if (uchar(*p) & 0x80) {
            return false;
        }
    }
    return true;
}

// A CR not followed by LF ends a line as well; the lines of a record are joined
// with CR LF, so such a line end becomes CR LF in the text.

namespace {

// Where the line that holds `from` ends (at CR LF or a lone CR): the start of
// the next line, or the end of the text.
qsizetype nextLine(QByteArrayView text, qsizetype from)
{
    const void* cr = std::memchr(text.data() + from, '\r', size_t(text.size() - from));
    if (!cr) {
        return text.size();
    }
    const qsizetype at = static_cast<const char*>(cr) - text.data();
    return at + 1 < text.size() && text.at(at + 1) == '\n' ? at + 2 : at + 1;
}

} // namespace

void Splitter::take(QByteArrayView window, qint64 offset)
{
    if (m_done || window.isEmpty()) {
        return;
    }
    qsizetype from = 0;
    if (offset == 0) {
        if (window.startsWith(QByteArrayView(Bom))) {
            m_utf8 = Certain;
        }
        learnEncoding(window);
        // The header line is ignored, whatever it holds.
        from = nextLine(window, 0);
        m_start = from;
    } else {
        learnEncoding(window);
    }
    const char* const base = window.data();
    const char* const end = base + window.size();
    while (from < window.size()) {
        // glibc's memmem skips by pairs of bytes: several times faster here than a
        // byte-wise Horspool search.
        const char* hit = static_cast<const char*>(
            ::memmem(base + from, size_t(end - (base + from)), SeparatorBytes.constData(), size_t(SeparatorBytes.size())));
        if (!hit) {
            break;
        }
        const qsizetype at = hit - base;
        // The separator's line starts after the last line end before it; a
        // window starts a line.
        const qsizetype floor = std::max<qsizetype>(0, qsizetype(m_start - offset));
        qsizetype lineStart = floor;
        qsizetype endBefore = floor == 0 ? m_windowEnd : 0;
        for (qsizetype i = at - 1; i >= floor; --i) {
            if (base[i] == '\n' && i > floor && base[i - 1] == '\r') {
                lineStart = i + 1;
                endBefore = 2;
                break;
            }
            if (base[i] == '\r') {
                lineStart = i + 1;
                endBefore = 1;
                break;
            }
        }
        // Nothing collected: a separator right after the header or another separator.
        if (offset + lineStart == m_start) {
            m_done = true;
            return;
        }
        m_records.append({m_start, offset + lineStart - endBefore - m_start});
        from = nextLine(window, at + SeparatorBytes.size());
        m_start = offset + from;
    }
    m_windowEnd = window.endsWith("\r\n") ? 2 : 1;
}

void Splitter::learnEncoding(QByteArrayView bytes)
{
    if ((m_utf8 != SoFar && m_high) || isAscii(bytes)) {
        return;
    }
    m_high = true;
    if (m_utf8 != SoFar) {
        return;
    }
    // The mark's bytes are a valid sequence; detect() would take them as a mark
    // and look no further.
    QByteArrayView rest = bytes;
    while (rest.startsWith(QByteArrayView(Bom))) {
        rest = rest.sliced(Bom.size());
    }
    if (!isAscii(rest) && textcodec::detect(rest).encoding != textcodec::Encoding::Utf8) {
        m_utf8 = Never;
    }
}

} // namespace historyfile
