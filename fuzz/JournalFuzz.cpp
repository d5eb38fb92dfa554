#include "FuzzMain.h"
#include "core/AlarmRows.h"
#include "core/AppState.h"
#include "core/ButtonTexts.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/Journal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Any bytes as the journal a run left behind, in a folder with no data files: start-up
// reads it (or sets it aside) without fault, and what it replays is a history the
// journal can go on from.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    static QTemporaryDir dir;
    QDir folder(dir.path());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        folder.remove(name);
    }
    {
        QFile f(folder.filePath(Journal::fileName()));
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    AppState state;
    Settings settings;
    AlarmRows rows;
    ButtonTexts palette;
    HistoryList history;
    const datafiles::Target models{palette, {state.windows(), state.history(), state.alarm(), settings, rows}, history};
    Journal journal(models, [] { return settingsfile::Windows(); });
    journal.open(dir.path(), Journal::Identities(), {}, settingsfile::Effects());
    journal.remove();
    return 0;
}
