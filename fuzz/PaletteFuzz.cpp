/*
 * Reads arbitrary bytes as palette buttons, writes them to a buffer, reads that buffer back, and
 * aborts if the two sets differ.
 */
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
    // What was read is written again without fault, and reads back the same.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    palettefile::write(out, buttons);
    // An open QBuffer cannot be opened again; closing and reopening also puts the position back at
    // the start.
    out.close();
    out.open(QIODevice::ReadOnly);
    palettefile::Buttons again;
    palettefile::read(out, again);
    require(again == buttons, "palette read, written, read");
    return 0;
}
