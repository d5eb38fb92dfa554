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
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    historyfile::write(out, list.items());
    return 0;
}
