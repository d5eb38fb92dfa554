#include "FuzzMain.h"
#include "core/AlarmRows.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "files/SettingsFile.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    AppState state;
    Settings settings;
    AlarmRows rows;
    const settingsfile::Target fields{state.windows(), state.history(), state.alarm(), settings, rows};
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    int calls = 0;
    settingsfile::Effects effects;
    effects.moveMain = [&calls](int, int) { ++calls; };
    effects.moveHistory = [&calls](int, int) { ++calls; };
    effects.applyMainHeight = [&calls] { ++calls; };
    settingsfile::read(in, fields, effects);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    settingsfile::write(out, fields, settingsfile::Windows());
    return 0;
}
