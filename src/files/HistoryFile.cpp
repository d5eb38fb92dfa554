#include "files/HistoryFile.h"

#include "core/AppState.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/SafeFile.h"
#include "files/TextCodec.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <cerrno>
#include <unistd.h>

namespace historyfile {

int readLimit(const HistoryState& state, const Settings& settings)
{
    return settings.rireki_MAX.isEmpty() ? DefaultLimit : state.RirekiMax;
}

namespace {

const QByteArray SeparatorBytes = Separator.toLatin1();
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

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
bool hasLoneCr(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p))))) {
        if (p + 1 == end || p[1] != '\n') {
            return true;
        }
        p += 2;
    }
    return false;
}

QByteArray withCrLf(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes.at(i);
        if (bytes.at(i) == '\r' && (i + 1 == bytes.size() || bytes.at(i + 1) != '\n')) {
            out += '\n';
        }
    }
    return out;
}

// CP932 as the codec reads it, one character at a time from a table: glibc's
// converter, which the codec uses, costs most of the reading of a large history.
// The table is made by the codec itself, so it gives the same characters; what it
// has no single character for (an undefined pair, a lone lead byte) leaves the
// record to the codec.
class Cp932Table
{
public:
    static const Cp932Table& instance()
    {
        static const Cp932Table table;
        return table;
    }

    /** False when the record holds a byte sequence only the codec reads right. */
    bool decode(QByteArrayView in, QString& out) const
    {
        out.resize(in.size());
        char16_t* const base = reinterpret_cast<char16_t*>(out.data());
        char16_t* unit = base;
        const auto* p = reinterpret_cast<const uchar*>(in.data());
        const uchar* const end = p + in.size();
        while (p < end) {
            const uchar b = *p;
            if (b < 0x80) {
                *unit++ = b;
                ++p;
                continue;
            }
            char16_t u = 0;
            if (isLead(b)) {
                if (p + 1 == end || !(u = m_pairs[size_t(b - 0x80) * 256 + p[1]])) {
                    return false;
                }
                p += 2;
            } else {
                if (!(u = m_singles[b - 0x80])) {
                    return false;
                }
                ++p;
            }
            *unit++ = u;
        }
        out.resize(unit - base);
        return true;
    }

private:
    static bool isLead(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

    Cp932Table()
    {
        // Every candidate in one call, each on a line of its own.
        QByteArray all;
        for (int b = 0x80; b <= 0xFF; ++b) {
            all += char(b);
            if (isLead(uchar(b))) {
                for (int t = 0; t <= 0xFF; ++t) {
                    all += char(b);
                    all += char(t);
                    all += '\n';
                }
            } else {
                all += '\n';
            }
        }
        const QString text = textcodec::decodeAs(all, textcodec::Encoding::Cp932);
        // A byte that is no character comes back as an escape, U+DC00 + byte.
        auto single = [](QStringView piece) {
            return piece.size() == 1 && !(piece.at(0).unicode() >= 0xDC00 && piece.at(0).unicode() <= 0xDCFF)
                       ? piece.at(0).unicode()
                       : char16_t(0);
        };
        // The pieces' own line ends cannot be split by a pair: LF is no second byte.
        qsizetype at = 0;
        auto piece = [&] {
            const qsizetype lf = text.indexOf(QLatin1Char('\n'), at);
            const QStringView v = QStringView(text).sliced(at, (lf < 0 ? text.size() : lf) - at);
            at = lf < 0 ? text.size() : lf + 1;
            return v;
        };
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (isLead(uchar(b))) {
                piece(); // the lead byte alone, which is no character
                for (int t = 0; t <= 0xFF; ++t) {
                    const QStringView v = piece();
                    // A pair with a second byte that cannot be one reads as two characters.
                    m_pairs[size_t(b - 0x80) * 256 + size_t(t)] = t == '\n' ? char16_t(0) : single(v);
                }
            } else {
                m_singles[b - 0x80] = single(piece());
            }
        }
    }

    std::array<char16_t, 128> m_singles{};
    std::array<char16_t, 128 * 256> m_pairs{};
};

QString decodeRecord(QByteArrayView bytes, textcodec::Encoding encoding)
{
    QByteArray joined;
    if (hasLoneCr(bytes)) {
        joined = withCrLf(bytes);
        bytes = joined;
    }
    // Both encodings read ASCII as it is: no converter for a record of it.
    if (isAscii(bytes)) {
        return QString::fromLatin1(bytes);
    }
    QString text;
    if (encoding == textcodec::Encoding::Cp932 && Cp932Table::instance().decode(bytes, text)) {
        return text;
    }
    text.clear();
    textcodec::appendDecoded(text, bytes, encoding);
    // The decoder sized the text for one unit per byte; a pair gives one unit.
    if (text.capacity() - text.size() > text.size() / 16) {
        text.squeeze();
    }
    return text;
}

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

// Finds the records of a file from its bytes, window by window, each window a run
// of whole lines. CR and LF are never part of a CP932 pair or a UTF-8 sequence,
// and the separator is ASCII whose bytes cannot be the second byte of a pair (it
// starts below 0x40): lines and separators are found in the bytes as they would
// be in the decoded text, and only the records' places are kept.
class Splitter
{
public:
    struct Record
    {
        qint64 start;
        qint64 size;
    };

    /** Takes the window of bytes at `offset` (from the start of the file). */
    void take(QByteArrayView window, qint64 offset)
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
        static const std::boyer_moore_horspool_searcher<const char*> find(SeparatorBytes.cbegin(),
                                                                           SeparatorBytes.cend());
        const char* const base = window.data();
        const char* const end = base + window.size();
        while (from < window.size()) {
            const char* hit = std::search(base + from, end, find);
            if (hit == end) {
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

    /** Whether the records stopped at a fault before the end of the file. */
    bool stoppedEarly() const { return m_done; }
    /** Lines after the last separator never become a record. */
    const QList<Record>& records() const { return m_records; }
    /** UTF-8 after a BOM, or when every byte is valid UTF-8 and not all of it ASCII. */
    textcodec::Encoding encoding() const
    {
        return m_utf8 == Certain || (m_utf8 == SoFar && m_high) ? textcodec::Encoding::Utf8
                                                                : textcodec::Encoding::Cp932;
    }

private:
    // What textcodec::detect() decides for the whole file, decided window by window.
    void learnEncoding(QByteArrayView bytes)
    {
        if (m_utf8 != SoFar || isAscii(bytes)) {
            return;
        }
        m_high = true;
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

    enum Utf8 { SoFar, Certain, Never };
    QList<Record> m_records;
    qint64 m_start = 0;
    // The length of the line end the last window ended with.
    qsizetype m_windowEnd = 0;
    Utf8 m_utf8 = SoFar;
    bool m_high = false;
    bool m_done = false;
};

// Decodes the records on several cores when there is much to decode; `fetch`
// gives a record's bytes (false when they cannot be read).
template<typename Fetch>
bool decodeAll(const QList<Splitter::Record>& records, textcodec::Encoding encoding, qint64 total,
               QStringList* texts, Fetch fetch)
{
    texts->resize(records.size());
    QString* const out = texts->data();
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        QByteArray buffer;
        for (qsizetype i = next++; i < records.size() && !failed; i = next++) {
            QByteArrayView bytes;
            if (!fetch(records.at(i), buffer, &bytes)) {
                failed = true;
                break;
            }
            out[i] = decodeRecord(bytes, encoding);
        }
    };
    constexpr qint64 PerThread = 4 << 20;
    const qsizetype threads = qsizetype(std::min<qint64>(
        {qint64(std::max(1u, std::thread::hardware_concurrency())), 8, records.size(), total / PerThread + 1}));
    std::vector<std::thread> pool;
    for (qsizetype k = 1; k < threads; ++k) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
    return !failed;
}

// Reads `size` bytes at `offset`, whatever the system hands back per call.
bool readAt(int fd, qint64 offset, qint64 size, QByteArray& buffer)
{
    buffer.resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer.data() + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

void insertRecords(QStringList texts, HistoryList& history)
{
    // Each record goes to position 0, so the one read last, the newest, ends on top.
    std::reverse(texts.begin(), texts.end());
    history.insertAll(0, texts);
}

// Every record of the file's bytes decoded, oldest first, as the reader inserts them;
// a large file on several cores. Stops at the first fault and keeps what came before it.
QStringList decodeRecords(QByteArrayView file)
{
    Splitter splitter;
    splitter.take(file, 0);
    QStringList texts;
    decodeAll(splitter.records(), splitter.encoding(), file.size(), &texts,
              [file](const Splitter::Record& r, QByteArray&, QByteArrayView* bytes) {
                  *bytes = file.sliced(qsizetype(r.start), qsizetype(r.size));
                  return true;
              });
    return texts;
}

} // namespace

void read(QByteArrayView bytes, HistoryList& history, int limit)
{
    if (limit < 2) {
        return;
    }
    insertRecords(decodeRecords(bytes), history);
}

void read(QIODevice& device, HistoryList& history, int limit)
{
    if (!device.isReadable()) {
        return;
    }
    read(QByteArrayView(device.readAll()), history, limit);
}

safefile::Read load(const QString& path, HistoryList& history, int limit, qsizetype window, bool* partial)
{
    if (partial) {
        *partial = false;
    }
    safefile::Read outcome = safefile::Read::Failed;
    const int fd = safefile::openForReading(path, &outcome);
    if (fd < 0) {
        return outcome;
    }
    // The file is read twice, never held whole: once in windows to find the records,
    // then each record by itself to decode it, so that reading needs little memory
    // beyond the texts it makes.
    Splitter splitter;
    QByteArray bytes;
    qint64 offset = 0;
    qsizetype kept = 0;
    bool ok = true;
    for (bool end = false; !end;) {
        if (bytes.size() < kept + window) {
            bytes.resize(kept + window);
        }
        const ssize_t n = ::read(fd, bytes.data() + kept, size_t(bytes.size() - kept));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        end = n == 0;
        const qsizetype have = kept + qsizetype(n);
        // Up to the last line end whose kind (CR or CR LF) is known, or all at the end.
        qsizetype cut = have;
        if (!end) {
            // What was kept holds no such line end but maybe at its last byte.
            const qsizetype from = std::max<qsizetype>(0, kept - 1);
            const void* cr = have - 1 > from ? ::memrchr(bytes.constData() + from, '\r', size_t(have - 1 - from)) : nullptr;
            cut = cr ? static_cast<const char*>(cr) - bytes.constData() + 1 : 0;
            if (cut && bytes.at(cut) == '\n') {
                ++cut;
            }
        }
        if (cut > 0) {
            splitter.take(QByteArrayView(bytes.constData(), cut), offset);
            offset += cut;
            std::memmove(bytes.data(), bytes.constData() + cut, size_t(have - cut));
        }
        kept = have - cut;
    }
    bytes = QByteArray();
    QStringList texts;
    if (ok && limit >= 2) {
        ok = decodeAll(splitter.records(), splitter.encoding(), offset, &texts,
                       [fd](const Splitter::Record& r, QByteArray& buffer, QByteArrayView* bytes) {
                           if (!readAt(fd, r.start, r.size, buffer)) {
                               return false;
                           }
                           *bytes = buffer;
                           return true;
                       });
    }
    ::close(fd);
    if (!ok) {
        // As when the file could not be read at all: nothing applied.
        return safefile::Read::Failed;
    }
    if (partial) {
        *partial = splitter.stoppedEarly();
    }
    insertRecords(std::move(texts), history);
    return safefile::Read::Ok;
}

namespace {

// The file's bytes in one encoding, record by record, so that no copy of the whole
// history is made; false in `*fits` as soon as a text does not fit CP932.
bool writeAs(QIODevice& device, const QStringList& items, textcodec::Encoding encoding, bool* fits, QString* error)
{
    const bool cp932 = encoding == textcodec::Encoding::Cp932;
    auto putPiece = [&](QStringView text) {
        if (cp932) {
            const std::optional<QByteArray> bytes = textcodec::tryCp932(text);
            if (!bytes) {
                *fits = false;
                return false;
            }
            return safefile::writeAll(device, *bytes, error);
        }
        return safefile::writeAll(device, textcodec::encodeUtf8(text), error);
    };
    // A large text in pieces, never between the two halves of a surrogate pair.
    auto put = [&](QStringView text) {
        constexpr qsizetype Piece = 1 << 20;
        while (text.size() > Piece) {
            const qsizetype n = text.at(Piece - 1).isHighSurrogate() ? Piece + 1 : Piece;
            if (!putPiece(text.first(n))) {
                return false;
            }
            text = text.sliced(n);
        }
        return putPiece(text);
    };
    static const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QByteArray end = (textfile::Crlf + Separator + textfile::Crlf).toLatin1();
    if ((!cp932 && !safefile::writeAll(device, Bom, error)) || !put(textfile::writeText(Header) + textfile::Crlf)) {
        return false;
    }
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (!put(items.at(i)) || !safefile::writeAll(device, end, error)) {
            return false;
        }
    }
    return true;
}

// Drops what stands after `size`, after a shorter second try.
bool truncateAt(QIODevice& device, qint64 size)
{
    if (auto* file = qobject_cast<QFileDevice*>(&device)) {
        return file->resize(size);
    }
    if (auto* buffer = qobject_cast<QBuffer*>(&device)) {
        buffer->buffer().truncate(size);
        return true;
    }
    return device.pos() == device.size();
}

} // namespace

bool write(QIODevice& device, const QStringList& items, QString* error)
{
    const qint64 start = device.pos();
    bool fits = true;
    if (writeAs(device, items, textcodec::Encoding::Cp932, &fits, error)) {
        return true;
    }
    if (fits) {
        return false; // the device failed
    }
    // A text CP932 cannot hold: the whole file is UTF-8 after all.
    if (!device.seek(start) || !writeAs(device, items, textcodec::Encoding::Utf8, &fits, error)) {
        return false;
    }
    if (!truncateAt(device, device.pos())) {
        if (error) {
            *error = device.errorString();
        }
        return false;
    }
    return true;
}

bool save(const QString& path, const QStringList& items, QString* error)
{
    return safefile::write(
        path, [&items](QIODevice& device, QString* why) { return write(device, items, why); }, safefile::Private,
        error);
}

} // namespace historyfile
