#include "files/HistorySplitter.h"

#include "files/HistoryFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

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

namespace {

// A window's bytes, for split().
struct InMemory
{
    QByteArrayView bytes;
    qint64 size() const { return bytes.size(); }
    char at(qint64 i) const { return bytes.data()[i]; }
    qint64 nextLine(qint64 from) const { return historyfile::nextLine(bytes, qsizetype(from)); }
    bool endsWithCrLf() const { return bytes.endsWith("\r\n"); }
};

// The file's bytes read where split() looks, around each separator, a page at a time.
class OnDisk
{
public:
    OnDisk(const Splitter::Read& read, qint64 size)
        : m_read(read)
        , m_size(size)
    {
    }
    qint64 size() const { return m_size; }
    bool failed() const { return m_failed; }
    char at(qint64 i) const { return load(i) ? m_page.at(qsizetype(i - m_pageStart)) : '\0'; }
    qint64 nextLine(qint64 from) const
    {
        for (qint64 i = from; i < m_size && load(i);) {
            const qsizetype in = qsizetype(i - m_pageStart);
            const void* cr = std::memchr(m_page.constData() + in, '\r', size_t(m_page.size() - in));
            if (cr) {
                const qint64 at = m_pageStart + (static_cast<const char*>(cr) - m_page.constData());
                return at + 1 < m_size && this->at(at + 1) == '\n' ? at + 2 : at + 1;
            }
            i = m_pageStart + m_page.size();
        }
        return m_size;
    }
    bool endsWithCrLf() const { return m_size >= 2 && at(m_size - 2) == '\r' && at(m_size - 1) == '\n'; }

private:
    static constexpr qint64 Page = 4 << 10;
    bool load(qint64 i) const
    {
        if (i >= m_pageStart && i < m_pageStart + m_page.size()) {
            return true;
        }
        const qint64 start = i / Page * Page;
        const qint64 n = std::min(Page, m_size - start);
        m_page.resize(qsizetype(n));
        if (n <= 0 || m_read(start, n, m_page.data()) != n) {
            m_failed = true;
            m_page.clear();
            return false;
        }
        m_pageStart = start;
        return true;
    }
    const Splitter::Read& m_read;
    const qint64 m_size;
    mutable QByteArray m_page;
    mutable qint64 m_pageStart = 0;
    mutable bool m_failed = false;
};

bool isUtf8(QByteArrayView bytes)
{
    return isAscii(bytes) || textcodec::detect(bytes).encoding == textcodec::Encoding::Utf8;
}

// What one range of the file holds. Each range but the first starts at an ASCII
// byte: UTF-8 is valid across such a cut exactly when it is valid on both sides,
// and no range starts with a mark (which detect() would take for the whole).
struct Range
{
    qint64 start = 0;
    qint64 end = 0;
    std::vector<qint64> hits;
    bool ascii = true;
    bool utf8 = true;
    bool failed = false;
};

void scan(const Splitter::Read& read, qint64 fileSize, qsizetype window, bool checkUtf8, Range& r)
{
    const qsizetype sep = SeparatorBytes.size();
    // The last bytes of the window before, where a separator may start, then this window.
    QByteArray buffer;
    qsizetype kept = 0;
    // The bytes since the last ASCII byte, which the next window's may continue.
    QByteArray pending;
    for (qint64 at = r.start; at < r.end;) {
        const qint64 n = std::min<qint64>(window, r.end - at);
        // The last window reads on to where a separator that starts in this range ends.
        const qint64 extra = at + n == r.end ? std::min<qint64>(sep - 1, fileSize - r.end) : 0;
        buffer.resize(qsizetype(kept + n + extra));
        if (read(at, n + extra, buffer.data() + kept) != n + extra) {
            r.failed = true;
            return;
        }
        const char* const base = buffer.constData();
        const qint64 bufferStart = at - kept;
        // The separator cannot overlap itself: every occurrence is found.
        for (qsizetype from = 0; buffer.size() - from >= sep;) {
            const char* hit = static_cast<const char*>(
                ::memmem(base + from, size_t(buffer.size() - from), SeparatorBytes.constData(), size_t(sep)));
            if (!hit || hit - base >= kept + n) {
                break;
            }
            r.hits.push_back(bufferStart + (hit - base));
            from = hit - base + sep;
        }
        const QByteArrayView fresh(base + kept, qsizetype(n));
        const bool ascii = isAscii(fresh);
        r.ascii = r.ascii && ascii;
        if (checkUtf8 && r.utf8) {
            qsizetype cut = fresh.size();
            while (cut > 0 && uchar(fresh.at(cut - 1)) >= 0x80) {
                --cut;
            }
            if (cut > 0) {
                // Up to the last ASCII byte of the window, which starts the next piece.
                --cut;
                if (!ascii || !isAscii(pending)) {
                    r.utf8 = isUtf8(pending.isEmpty() ? fresh.first(cut) : QByteArray(pending).append(fresh.first(cut)));
                }
                pending = fresh.sliced(cut).toByteArray();
            } else {
                pending.append(fresh);
            }
        }
        const qsizetype keep = std::min<qsizetype>(sep - 1, qsizetype(kept + n));
        std::memmove(buffer.data(), base + kept + n - keep, size_t(keep));
        kept = keep;
        at += n;
    }
    if (checkUtf8 && r.utf8 && !pending.isEmpty()) {
        r.utf8 = isUtf8(pending);
    }
}

// The first ASCII byte at or after `from`, before `before`: -1 when there is none,
// -2 when a read failed.
qint64 asciiAfter(const Splitter::Read& read, qint64 from, qint64 before)
{
    constexpr qint64 Probe = 256;
    char probe[Probe];
    for (qint64 at = from; at < before; at += Probe) {
        const qint64 n = std::min(Probe, before - at);
        if (read(at, n, probe) != n) {
            return -2;
        }
        for (qint64 i = 0; i < n; ++i) {
            if (uchar(probe[i]) < 0x80) {
                return at + i;
            }
        }
    }
    return -1;
}

} // namespace

void Splitter::take(QByteArrayView window, qint64 offset)
{
    if (m_done || window.isEmpty()) {
        return;
    }
    qint64 from = 0;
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
    split(InMemory{window}, offset, from, [&](qint64 at) -> qint64 {
        // glibc's memmem skips by pairs of bytes: several times faster here than a
        // byte-wise Horspool search.
        const char* hit = static_cast<const char*>(
            ::memmem(base + at, size_t(end - (base + at)), SeparatorBytes.constData(), size_t(SeparatorBytes.size())));
        return hit ? hit - base : -1;
    });
}

bool Splitter::takeRanges(const Read& read, qint64 size, qsizetype range, qsizetype window, int threads)
{
    *this = Splitter();
    if (size <= 0) {
        return true;
    }
    char head[3] = {};
    const qint64 headSize = std::min<qint64>(3, size);
    if (read(0, headSize, head) != headSize) {
        return false;
    }
    const bool bom = QByteArrayView(head, headSize) == QByteArrayView(Bom);
    range = std::max<qsizetype>(1, range);
    window = std::max<qsizetype>(1, window);
    std::vector<Range> ranges(1);
    for (qint64 at = range; at < size; at = std::max(at, ranges.back().start) + range) {
        const qint64 cut = asciiAfter(read, at, size);
        if (cut == -2) {
            return false;
        }
        if (cut < 0) {
            break;
        }
        if (cut > ranges.back().start) {
            ranges.back().end = cut;
            ranges.emplace_back().start = cut;
        }
    }
    ranges.back().end = size;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k = next++; k < ranges.size(); k = next++) {
            scan(read, size, window, !bom, ranges[k]);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::min<qint64>(threads, qint64(ranges.size())); ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
    if (std::any_of(ranges.begin(), ranges.end(), [](const Range& r) { return r.failed; })) {
        return false;
    }
    // As learnEncoding() decides it for the file as one window.
    m_utf8 = bom ? Certain : SoFar;
    m_high = std::any_of(ranges.begin(), ranges.end(), [](const Range& r) { return !r.ascii; });
    if (m_high && m_utf8 == SoFar
        && std::any_of(ranges.begin(), ranges.end(), [](const Range& r) { return !r.utf8; })) {
        m_utf8 = Never;
    }
    const OnDisk bytes(read, size);
    // The header line is ignored, whatever it holds.
    m_start = bytes.nextLine(0);
    size_t k = 0;
    size_t i = 0;
    split(bytes, 0, m_start, [&](qint64 at) -> qint64 {
        for (; k < ranges.size(); ++k, i = 0) {
            const std::vector<qint64>& hits = ranges[k].hits;
            while (i < hits.size() && hits[i] < at) {
                ++i;
            }
            if (i < hits.size()) {
                return hits[i];
            }
        }
        return -1;
    });
    if (bytes.failed()) {
        *this = Splitter();
        return false;
    }
    return true;
}

template<typename Bytes, typename Find>
void Splitter::split(const Bytes& bytes, qint64 offset, qint64 from, Find find)
{
    while (from < bytes.size()) {
        const qint64 at = find(from);
        if (at < 0) {
            break;
        }
        // The separator's line starts after the last line end before it; a
        // window starts a line.
        const qint64 floor = std::max<qint64>(0, m_start - offset);
        qint64 lineStart = floor;
        qint64 endBefore = floor == 0 ? m_windowEnd : 0;
        for (qint64 i = at - 1; i >= floor; --i) {
            const char c = bytes.at(i);
            if (c == '\n' && i > floor && bytes.at(i - 1) == '\r') {
                lineStart = i + 1;
                endBefore = 2;
                break;
            }
            if (c == '\r') {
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
        from = bytes.nextLine(at + SeparatorBytes.size());
        m_start = offset + from;
    }
    m_windowEnd = bytes.endsWithCrLf() ? 2 : 1;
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
