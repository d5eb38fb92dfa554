#pragma once

#include "files/HistoryFile.h"
#include "files/TextFile.h"

#include <QString>
#include <QStringList>

namespace fixtures {

// The history file as one text, as the format gives it: what the record-by-record
// writer must produce, and a quick way to make a history file.
inline QString historyText(const QStringList& items)
{
    QString out = textfile::writeText(historyfile::Header) + textfile::Crlf;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        out += items.at(i) + textfile::Crlf;
        out += historyfile::Separator + textfile::Crlf;
    }
    return out;
}

} // namespace fixtures
