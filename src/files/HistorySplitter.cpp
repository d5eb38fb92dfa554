#include "files/HistorySplitter.h"

#include "files/HistoryFile.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace historyfile {

namespace {

const QByteArray SeparatorBytes = Separator.toLatin1();
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Whether `bytes` are valid UTF-8; the mark's bytes are a valid sequence, but
// detect() would take them as a mark and look no further.
bool validUtf8(QByteArrayView bytes)
{
    while (bytes.startsWith(QByteArrayView(Bom))) {
        bytes = bytes.sliced(Bom.size());
    }
    return isAscii(bytes) || textcodec::detect(bytes).encoding == textcodec::Encoding::Utf8;
}

bool isContinuation(char c)
{
    return (uchar(c) & 0xC0) == 0x80;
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

// Every place in [from, to) where a separator starts and ends before `end`.
void findSeparators(QByteArrayView file, qsizetype from, qsizetype to, qsizetype end, std::vector<qsizetype>& out)
{
    static const std::boyer_moore_horspool_searcher<const char*> find(SeparatorBytes.cbegin(),
                                                                       SeparatorBytes.cend());
    const char* const base = file.data();
    const char* p = base + from;
    for (;;) {
        const char* hit = std::search(p, base + end, find);
        if (hit == base + end || hit >= base + to) {
            return;
        }
        out.push_back(hit - base);
        p = hit + 1;
    }
}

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

int threadsFor(qint64 total, qsizetype pieces)
{
    constexpr qint64 PerThread = 4 << 20;
    return int(std::min<qint64>({qint64(std::max(1u, std::thread::hardware_concurrency())), 8, qint64(pieces),
                                 total / PerThread + 1}));
}

// A CR not followed by LF ends a line as well; the lines of a record are joined
// with CR LF, so such a line end becomes CR LF in the text.
Split split(QByteArrayView file, qsizetype piece)
{
    Split result;
    if (file.isEmpty()) {
        return result;
    }
    piece = std::max<qsizetype>(1, piece);
    const qsizetype pieces = (file.size() + piece - 1) / piece;
    const qsizetype sep = SeparatorBytes.size();
    struct Found
    {
        std::vector<qsizetype> separators;
        bool high = false;
    };
    std::vector<Found> found(static_cast<size_t>(pieces));
    const int threads = threadsFor(file.size(), pieces);
    eachOnThreads(pieces, threads, [&](qsizetype k) {
        const qsizetype from = k * piece;
        const qsizetype to = std::min(file.size(), from + piece);
        Found& f = found[size_t(k)];
        f.high = !isAscii(file.sliced(from, to - from));
        findSeparators(file, from, to, to, f.separators);
    });
    std::vector<qsizetype> separators;
    bool high = false;
    for (qsizetype k = 0; k < pieces; ++k) {
        const Found& f = found[size_t(k)];
        high = high || f.high;
        separators.insert(separators.end(), f.separators.begin(), f.separators.end());
        // A separator across the end of this piece (and maybe of the next ones).
        const qsizetype edge = (k + 1) * piece;
        if (edge < file.size()) {
            findSeparators(file, std::max<qsizetype>(0, edge - sep + 1), edge, std::min(file.size(), edge + sep - 1),
                           separators);
        }
    }
    std::sort(separators.begin(), separators.end());
    separators.erase(std::unique(separators.begin(), separators.end()), separators.end());

    if (file.startsWith(QByteArrayView(Bom))) {
        result.encoding = textcodec::Encoding::Utf8;
    } else if (high) {
        // A UTF-8 sequence never holds a byte that does not continue one: each part
        // runs from the first such byte of its piece to that of the next piece.
        // (Four in a row are never valid, wherever the part starts.)
        auto partStart = [&](qsizetype k) {
            qsizetype at = std::min(file.size(), k * piece);
            for (int n = 0; k > 0 && n < 3 && at < file.size() && isContinuation(file.at(at)); ++n) {
                ++at;
            }
            return at;
        };
        std::atomic<bool> valid{true};
        eachOnThreads(pieces, threads, [&](qsizetype k) {
            const qsizetype from = partStart(k);
            const qsizetype to = std::max(from, partStart(k + 1));
            if (valid && !validUtf8(file.sliced(from, to - from))) {
                valid = false;
            }
        });
        if (valid) {
            result.encoding = textcodec::Encoding::Utf8;
        }
    }

    // The header line is ignored, whatever it holds.
    qsizetype from = nextLine(file, 0);
    qsizetype start = from;
    for (const qsizetype at : separators) {
        if (at < from) {
            continue; // on the rest of a separator's line
        }
        // The separator's line starts after the last line end before it.
        const void* cr = at > start ? ::memrchr(file.data() + start, '\r', size_t(at - start)) : nullptr;
        if (!cr) {
            // Nothing collected: a separator right after the header or another separator.
            result.stoppedEarly = true;
            break;
        }
        // The record ends at that line end, CR or CR LF.
        result.records.append({start, static_cast<const char*>(cr) - file.data() - start});
        from = nextLine(file, at + sep);
        start = from;
    }
    return result;
}

} // namespace historyfile
