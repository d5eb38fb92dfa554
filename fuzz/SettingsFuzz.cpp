#include "FuzzMain.h"
#include "core/AlarmRows.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "files/SettingsFile.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {

// The file's bytes after reading `bytes` into fresh fields.
QByteArray readAndWrite(const QByteArray& bytes)
{
    AppState state;
    Settings settings;
    AlarmRows rows;
    const settingsfile::Target fields{state.windows(), state.history(), state.alarm(), settings, rows};
    QBuffer in;
    in.setData(bytes);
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
    return out.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    // The reading rules fill in what a file leaves empty (an empty alarm time reads as
    // 12:00), so a first write may differ from the file; from then on, what the program
    // writes reads back to the same file.
    const QByteArray once = readAndWrite(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray twice = readAndWrite(once);
    require(readAndWrite(twice) == twice, "settings read, written, read, written");
    return 0;
}
