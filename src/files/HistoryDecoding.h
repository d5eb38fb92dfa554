#pragma once

#include "core/CompactText.h"
#include "files/Cores.h"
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

/** The cores for `bytes` of history: one for every few megabytes, at most 8. */
inline int coresFor(qint64 bytes)
{
    constexpr qint64 PerThread = 4 << 20;
    return int(std::min<qint64>({qint64(std::max(1u, std::thread::hardware_concurrency())), 8, bytes / PerThread + 1}));
}

// Decodes the records on the `cores`; `fetch` gives a record's bytes (false when
// they cannot be read). `ascii`: the file holds only ASCII.
template<typename Fetch>
bool decodeAll(const QList<Splitter::Record>& records, textcodec::Encoding encoding, bool ascii, CompactTexts* texts,
               Fetch fetch, Cores& cores)
{
    texts->resize(records.size());
    CompactText* const out = texts->data();
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    cores.run([&] {
        QByteArray buffer;
        for (qsizetype i = next++; i < records.size() && !failed; i = next++) {
            QByteArrayView bytes;
            if (!fetch(records.at(i), buffer, &bytes)) {
                failed = true;
                break;
            }
            out[i] = decodeRecord(bytes, encoding, ascii);
        }
    });
#ifdef __GLIBC__
    // Each thread's read buffer was freed into that thread's arena, between the
    // texts it made, where the allocator keeps it: given back here, a megabyte
    // or more a thread.
    malloc_trim(0);
#endif
    return !failed;
}

// The same on as many cores as `total` bytes call for (no more than records).
template<typename Fetch>
bool decodeAll(const QList<Splitter::Record>& records, textcodec::Encoding encoding, bool ascii, qint64 total,
               CompactTexts* texts, Fetch fetch)
{
    Cores cores(int(std::min<qint64>(coresFor(total), std::max<qint64>(1, records.size()))));
    return decodeAll(records, encoding, ascii, texts, fetch, cores);
}

} // namespace historyfile
