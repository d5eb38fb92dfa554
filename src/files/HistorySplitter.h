#pragma once

#include "files/TextCodec.h"

#include <QByteArrayView>
#include <QList>

namespace historyfile {

/** Whether every byte is ASCII. */
bool isAscii(QByteArrayView bytes);

// The records of a file found in its bytes. CR and LF are never part of a CP932
// pair or a UTF-8 sequence, and the separator is ASCII whose bytes cannot be the
// second byte of a pair (it starts below 0x40): lines and separators are found in
// the bytes as they would be in the decoded text, and only the records' places
// are kept. A large file is scanned in pieces on several cores; where the pieces
// end changes nothing.
struct Split
{
    struct Record
    {
        qint64 start;
        qint64 size;
    };
    /** Lines after the last separator never become a record. */
    QList<Record> records;
    /** UTF-8 after a BOM, or when every byte is valid UTF-8 and not all of it ASCII. */
    textcodec::Encoding encoding = textcodec::Encoding::Cp932;
    /** Whether the records stopped at a fault before the end of the file. */
    bool stoppedEarly = false;
};

/** The file's records, its bytes scanned `piece` bytes at a time. */
Split split(QByteArrayView file, qsizetype piece = 4 << 20);

/** How many threads work on `total` bytes in `pieces` pieces: one per 4 MB, at most 8. */
int threadsFor(qint64 total, qsizetype pieces);

/** Runs `work(k)` for every k below `count` on `threads` threads, this one included. */
template<typename Work>
void eachOnThreads(qsizetype count, int threads, Work work);

} // namespace historyfile

#include <atomic>
#include <thread>
#include <vector>

template<typename Work>
void historyfile::eachOnThreads(qsizetype count, int threads, Work work)
{
    std::atomic<qsizetype> next{0};
    auto run = [&] {
        for (qsizetype k = next++; k < count; k = next++) {
            work(k);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(run);
    }
    run();
    for (std::thread& t : pool) {
        t.join();
    }
}
