/*
 * Checks that splitting a history file in ranges, on one thread or several, gives what taking it
 * in one piece gives. The reference is serial(), the candidate inRanges(), and both end in
 * found(), which turns a splitter's state into one string, so a single comparison covers encoding,
 * flags and records. Fixed files go through every range size, random ones through random sizes,
 * and the last test makes the reads themselves go wrong.
 */
#include "files/HistorySplitter.h"

#include "files/HistoryFile.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

using historyfile::Splitter;

const QByteArray Sep = historyfile::Separator.toLatin1();

// What the splitter found, in a form a failed comparison prints.
std::string found(const Splitter& s)
{
    std::string out = s.encoding() == textcodec::Encoding::Utf8 ? "UTF-8" : "CP932";
    out += s.ascii() ? " ascii" : "";
    out += s.stoppedEarly() ? " stopped" : "";
    for (const Splitter::Record& r : s.records()) {
        out += " " + std::to_string(r.start) + "+" + std::to_string(r.size);
    }
    return out;
}

// The file as one window: what the reader took from bytes it held whole.
std::string serial(const QByteArray& file)
{
    Splitter s;
    s.take(file, 0);
    return found(s);
}

// The file read as from disk, by several cores at once.
Splitter::Read from(const QByteArray& file)
{
    // The byte array is captured by value, so the returned function outlives the argument. Several
    // threads may call it at once because it only reads the shared bytes and writes to the
    // caller's own buffer.
    return [file](qint64 at, qint64 size, char* into) -> qint64 {
        // Clamped at both ends: of a 10-byte file, 16 bytes asked for at 4 give 6, and a read at
        // 12 gives 0. Without the lower bound that would be -2, which as a size_t is a huge copy.
        const qint64 n = std::max<qint64>(0, std::min<qint64>(size, file.size() - at));
        std::memcpy(into, file.constData() + at, size_t(n));
        return n;
    };
}

std::string inRanges(const QByteArray& file, qsizetype range, qsizetype window, int threads)
{
    Splitter s;
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void. After
    // a failure the string is still made and compared.
    EXPECT_TRUE(s.takeRanges(from(file), file.size(), range, window, threads));
    return found(s);
}

// Each file at every range size, on one core and on several: the same records, the
// same encoding and the same early stop as the file taken in one piece.
TEST(HistorySplitter, RangesFindWhatTheWholeFileHolds)
{
    const QByteArray a = QByteArrayLiteral("\xE3\x81\x82"); // あ in UTF-8
    const QByteArray pair = QByteArrayLiteral("\x82\xA0");  // あ in CP932
    const struct
    {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"CR LF records", "h\r\nabc\r\n" + Sep + "\r\nde\r\n" + Sep + "\r\n"},
        {"lone CRs", "h\rabc\r" + Sep + "\rd\r" + Sep},
        {"a CR then LF at every cut", "h\r\n\r\n\r\n" + Sep + "\r\n\r\n" + Sep + "\r\n"},
        {"empty records stop the reading", "h\r\nA\r\n" + Sep + "\r\n" + Sep + "\r\nB\r\n" + Sep},
        {"a separator right after the header", "h\r\n" + Sep + "\r\nA\r\n" + Sep},
        {"separators inside lines and twice on one", "h\r\nx" + Sep + "y\r\nb\r\n" + Sep + Sep + "\r\nc\r\n" + Sep},
        {"a record far longer than a range", "h\r\n" + QByteArray(200, 'x') + "\r\n" + QByteArray(50, 'y') + "\r\n" + Sep},
        {"lines after the last separator", "h\r\nA\r\n" + Sep + "\r\nB\r\nC"},
        {"no line end at all", "h" + Sep},
        {"UTF-8", "h\r\n" + a + a + "\r\n" + Sep + "\r\n" + a + "\r\n" + Sep + "\r\n"},
        {"UTF-8 with a mark", "\xEF\xBB\xBFh\r\n" + a + "\r\n" + Sep + "\r\n"},
        {"a mark before bytes that are not UTF-8", "\xEF\xBB\xBFh\r\nx\x82\r\n" + Sep + "\r\n"},
        {"marks only", "\xEF\xBB\xBF\xEF\xBB\xBFh\r\nx\r\n" + Sep},
        {"UTF-8 until a CP932 pair at the end", "h\r\n" + a + "\r\n" + Sep + "\r\n" + a + pair + "\r\n" + Sep},
        {"CP932 pairs back to back", "h\r\n" + pair + pair + pair + "\r\n" + Sep + "\r\n"},
        {"a UTF-8 sequence cut short", "h\r\nab\xE3\x81\r\n" + Sep + "\r\n"},
        {"only high bytes after the header", "h\r\n" + a + a + a + a},
    };
    for (const auto& c : cases) {
        const std::string expected = serial(c.file);
        // From one byte, which puts a cut at every place in the file, to one more than its size,
        // where a single range covers it all.
        for (qsizetype range = 1; range <= c.file.size() + 1; ++range) {
            for (qsizetype window : {qsizetype(1), qsizetype(2), qsizetype(5), range}) {
                for (int threads : {1, 3}) {
                    ASSERT_EQ(inRanges(c.file, range, window, threads), expected)
                        << c.name << ", ranges of " << range << " in windows of " << window << " on " << threads;
                }
            }
        }
    }
}

// Random files of the pieces whose places matter, at random range sizes and cores.
TEST(HistorySplitter, RandomFilesSplitInRangesAsInOnePiece)
{
    // The two parts of the separator make a whole one when drawn one after the other, and near
    // misses otherwise. The lone E3 and 81 can likewise join their neighbours into a UTF-8
    // sequence or stay broken.
    const QByteArray pieces[] = {"a", "bc", "\r", "\n", "\r\n", Sep, Sep.left(7), Sep.mid(7), "x" + Sep,
                                 "\x82\xA0", "\xE3\x81\x82", "\xE3", "\x81", "\xEF\xBB\xBF"};
    // A fixed seed gives the same files on every run, so a failure can be repeated.
    quint32 seed = 23;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 4000; ++round) {
        static const QByteArray heads[] = {"\xEF\xBB\xBFh\r\n", "h\r", "h\r\n", ""};
        QByteArray file = heads[round % 4];
        const int n = int(next() % 24);
        for (int i = 0; i < n; ++i) {
            file += pieces[next() % std::size(pieces)];
        }
        const qsizetype range = qsizetype(1 + next() % 9);
        const qsizetype window = qsizetype(1 + next() % 12);
        const int threads = int(1 + next() % 4);
        ASSERT_EQ(inRanges(file, range, window, threads), serial(file))
            << file.toStdString() << ", ranges of " << range << " in windows of " << window << " on " << threads;
    }
}

// A file cut shorter, or a read that fails, at any read of either pass: nothing is
// taken, and the reader goes over the file again from its start.
TEST(HistorySplitter, AReadThatComesShortTakesNothing)
{
    const QByteArray file = "h\r\nabc\r\n" + Sep + "\r\nde\r\n" + Sep + "\r\n" + QByteArray(300, 'x') + "\r\n" + Sep;
    const Splitter::Read whole = from(file);
    for (qsizetype range : {qsizetype(4), qsizetype(64), file.size()}) {
        // Atomic because the reading threads call the function at the same time.
        std::atomic<int> calls{0};
        const Splitter::Read counted = [&](qint64 at, qint64 size, char* into) {
            ++calls;
            return whole(at, size, into);
        };
        Splitter s;
        ASSERT_TRUE(s.takeRanges(counted, file.size(), range, 16, 3));
        // The number of reads a good run makes. Each round below lets the first `good` of them
        // through and spoils every later one, so the first fault falls on each read in turn, from
        // the very first on.
        const int all = calls;
        for (int good = 0; good < all; ++good) {
            for (const bool fails : {false, true}) {
                std::atomic<int> done{0};
                const Splitter::Read faulty = [&](qint64 at, qint64 size, char* into) -> qint64 {
                    if (done++ < good) {
                        return whole(at, size, into);
                    }
                    // One byte less than was there. The bound at 0 keeps a read that gave nothing
                    // from turning into -1, which is the other case, a failed read.
                    return fails ? -1 : std::max<qint64>(0, whole(at, size, into) - 1);
                };
                Splitter t;
                EXPECT_FALSE(t.takeRanges(faulty, file.size(), range, 16, 3))
                    << "ranges of " << range << ", reads after " << good << (fails ? " fail" : " come short");
                EXPECT_TRUE(t.records().isEmpty());
                EXPECT_FALSE(t.stoppedEarly());
            }
        }
    }
}

} // namespace
