#pragma once

#include "core/CompactText.h"
#include "files/HistorySplitter.h"
#include "files/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class HistoryList;

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace historyfile {

/** The records' texts, oldest first, each inserted at position 0. */
void insertRecords(CompactTexts texts, HistoryList& history);
/** One record's bytes as its text, held compactly: a lone CR becomes CR LF. `ascii`:
 *  the caller knows the bytes are ASCII. */
CompactText decodeRecord(QByteArrayView bytes, textcodec::Encoding encoding, bool ascii = false);

// Decodes the records on several cores when there is much to decode; `fetch`
// gives a record's bytes (false when they cannot be read). `ascii`: the file
// holds only ASCII.
template<typename Fetch>
bool decodeAll(const QList<Splitter::Record>& records, textcodec::Encoding encoding, bool ascii, qint64 total,
               CompactTexts* texts, Fetch fetch)
{
    texts->resize(records.size());
    CompactText* const out = texts->data();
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
            out[i] = decodeRecord(bytes, encoding, ascii);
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
#ifdef __GLIBC__
    // Each thread's read buffer was freed into that thread's arena, between the
    // texts it made, where the allocator keeps it: given back here, a megabyte
    // or more a thread.
    malloc_trim(0);
#endif
    return !failed;
}

} // namespace historyfile
