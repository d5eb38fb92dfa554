#include "FuzzMain.h"
#include "files/PaletteFile.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    palettefile::Buttons buttons;
    palettefile::read(in, buttons);
    // What was read is written again without fault.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    palettefile::write(out, buttons);
    return 0;
}
