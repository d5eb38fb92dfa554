/*
 * Feeds arbitrary bytes through decoding and parsing into extra settings, then formats, encodes,
 * decodes and parses those again, and aborts unless the second settings equal the first.
 */
#include "FuzzMain.h"
#include "files/ExtraFile.h"
#include "files/TextCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    const ExtraSettings read =
        extrafile::parse(textcodec::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size))));
    // What was read is written, and reads back the same.
    const QByteArray written = textcodec::encode(extrafile::format(read));
    require(extrafile::parse(textcodec::decode(written)) == read, "extra settings read, written, read");
    return 0;
}
