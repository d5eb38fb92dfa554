#include "FuzzMain.h"
#include "Fakes.h"
#include "files/SettingsFile.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    FakeSession fake;
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    int calls = 0;
    settingsfile::Effects effects;
    effects.moveMain = [&calls](int, int) { ++calls; };
    effects.moveHistory = [&calls](int, int) { ++calls; };
    effects.applyMainHeight = [&calls] { ++calls; };
    settingsfile::read(in, fake.session, effects);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    settingsfile::write(out, fake.session, settingsfile::Windows());
    return 0;
}
