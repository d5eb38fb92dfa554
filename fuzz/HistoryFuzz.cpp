/*
 * Reads arbitrary bytes as a history through a device, writes the entries out, reads them back
 * from memory, and aborts if the write fails or the lists differ.
 */
#include "FuzzMain.h"
#include "core/HistoryList.h"
#include "files/HistoryFile.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    HistoryList list;
    historyfile::read(in, list, 50);
    // What was read is written again, and reads back the same.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    require(historyfile::write(out, list.items()), "history written");
    HistoryList again;
    // The limit matches the first read's, since a smaller one could drop entries.
    historyfile::read(QByteArrayView(out.data()), again, 50);
    require(again.items() == list.items(), "history read, written, read");
    return 0;
}
