#include "files/HistoryDecoding.h"

#include "core/HistoryList.h"
#include "core/Cp932Table.h"

#include <cstring>

namespace historyfile {

namespace {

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

} // namespace

CompactText decodeRecord(QByteArrayView bytes, textcodec::Encoding encoding, bool ascii)
{
    QByteArray joined;
    if (hasLoneCr(bytes)) {
        joined = withCrLf(bytes);
        bytes = joined;
    }
    // Both encodings read ASCII as it is: no converter, and its bytes are its compact form.
    if (ascii || isAscii(bytes)) {
        return CompactText::fromAscii(bytes);
    }
    QString text;
    if (encoding == textcodec::Encoding::Cp932) {
        // Most records are held as the file holds them, undecoded.
        if (std::optional<CompactText> same = CompactText::fromCp932(bytes)) {
            return std::move(*same);
        }
        if (cp932::Table::instance().decode(bytes, text)) {
            return CompactText(text);
        }
    }
    text.clear();
    textcodec::appendDecoded(text, bytes, encoding);
    // The decoder sized the text for one unit per byte; a pair gives one unit.
    if (text.capacity() - text.size() > text.size() / 16) {
        text.squeeze();
    }
    return CompactText(text);
}

void insertRecords(CompactTexts texts, HistoryList& history)
{
    // Each record goes to position 0, so the one read last, the newest, ends on top.
    std::reverse(texts.begin(), texts.end());
    history.insertAll(0, texts);
}

} // namespace historyfile
