#pragma once

#include "files/TextCodec.h"

#include <QByteArrayView>
#include <QList>

#include <functional>

namespace historyfile {

/** Whether every byte is ASCII. */
bool isAscii(QByteArrayView bytes);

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
    void take(QByteArrayView window, qint64 offset);

    /** Reads up to `size` bytes at `offset` into `into`: the bytes it got, or -1. */
    using Read = std::function<qint64(qint64 offset, qint64 size, char* into)>;
    /** Takes a whole file of `size` bytes at once, as take() would window by window:
     *  its separators and its encoding are found in ranges of about `range` bytes on
     *  up to `threads` cores, each range read in windows of `window` bytes. False,
     *  with nothing taken, when a read fails or comes short: the file is not the
     *  size it was. */
    bool takeRanges(const Read& read, qint64 size, qsizetype range, qsizetype window, int threads);

    /** Whether the records stopped at a fault before the end of the file. */
    bool stoppedEarly() const { return m_done; }
    /** Whether every byte taken so far is ASCII. */
    bool ascii() const { return !m_high; }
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
    void learnEncoding(QByteArrayView bytes);
    // The records of `bytes` (a window at `offset`, or the whole file) from `from`;
    // `find(at)` gives the next separator at or after `at`, or -1.
    template<typename Bytes, typename Find>
    void split(const Bytes& bytes, qint64 offset, qint64 from, Find find);

    enum Utf8 { SoFar, Certain, Never };
    QList<Record> m_records;
    qint64 m_start = 0;
    // The length of the line end the last window ended with.
    qsizetype m_windowEnd = 0;
    Utf8 m_utf8 = SoFar;
    bool m_high = false;
    bool m_done = false;
};

} // namespace historyfile
