#pragma once

#include "core/CompactText.h"
#include "files/HistorySplitter.h"
#include "files/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class HistoryList;

namespace historyfile {

/** The records' texts, oldest first, each inserted at position 0. */
void insertRecords(CompactTexts texts, HistoryList& history);
/** One record's bytes as its text, held compactly: a lone CR becomes CR LF. */
CompactText decodeRecord(QByteArrayView bytes, textcodec::Encoding encoding);

/** Every record's text, decoded on several cores when there is much to decode,
 *  each straight from the file's bytes. */
CompactTexts decodeAll(QByteArrayView file, const Split& split);

} // namespace historyfile
