/*
 * Treats the palette, settings and history files as one set: checks them, loads them into the
 * target's models and saves them from the source's. The reading and writing of each format is left
 * to its own unit. A fault in one file is noted by name and the next file still gets its turn.
 * Names that failed to load are meant to come back to saveAll in `keep`, so that unread data is
 * not overwritten.
 */
#include "files/DataFiles.h"

#include "core/ButtonTexts.h"
#include "core/HistoryList.h"
#include "files/ExtraFile.h"
#include "files/HistoryFile.h"
#include "files/PaletteFile.h"
#include "files/SafeFile.h"

#include <functional>

namespace datafiles {

QStringList names()
{
    return {palettefile::FileName, settingsfile::FileName, historyfile::name()};
}

QStringList unreadable()
{
    QStringList out;
    for (const QString& name : names()) {
        if (safefile::probe(name) == safefile::Read::Failed) {
            out.append(name);
        }
    }
    return out;
}

QStringList removeLeftovers()
{
    return safefile::removeLeftovers(QStringLiteral("."), names() << extrafile::FileName);
}

QStringList refused()
{
    QStringList out;
    for (const QString& name : names()) {
        if (!safefile::ours(name)) {
            out.append(name);
        }
    }
    return out;
}

QStringList loadAll(const Target& target, const settingsfile::Effects& effects, const QStringList& skip,
                    QStringList* partial)
{
    QStringList failed;
    // Only Failed is reported; any other result, whatever it says of the file, passes without a
    // note.
    auto note = [&failed](const QString& name, safefile::Read read) {
        if (read == safefile::Read::Failed) {
            failed.append(name);
        }
    };
    auto cutShort = [partial](const QString& name, bool cut) {
        if (cut && partial) {
            partial->append(name);
        }
    };
    // A skipped file leaves its part of the target as it was and appears in neither list.
    if (!skip.contains(palettefile::FileName)) {
        bool cut = false;
        note(palettefile::FileName, palettefile::load(palettefile::FileName, target.palette.edit(), &cut));
        // The palette was edited in place, so its change is announced once, after the load and
        // whatever its result.
        target.palette.markChanged();
        cutShort(palettefile::FileName, cut);
    }
    if (!skip.contains(settingsfile::FileName)) {
        bool cut = false;
        note(settingsfile::FileName, settingsfile::load(settingsfile::FileName, target.settings, effects, &cut));
        cutShort(settingsfile::FileName, cut);
    }
    // History must come after the settings, because its read limit is worked out from the settings
    // just loaded.
    if (!skip.contains(historyfile::name())) {
        bool cut = false;
        note(historyfile::name(),
             historyfile::load(historyfile::name(), target.history,
                               historyfile::readLimit(target.settings.history, target.settings.settings), 4 << 20,
                               &cut));
        cutShort(historyfile::name(), cut);
    }
    return failed;
}

QList<FileFailure> saveAll(const Source& source, const settingsfile::Windows& windows, const QStringList& keep)
{
    QList<FileFailure> failures;
    // The write is passed as a function so that it does not run at all for a kept file.
    auto save = [&](const QString& name, const std::function<bool(QString*)>& write) {
        if (keep.contains(name)) {
            // The third value marks the failure as `unread`, which tells a file held back on
            // purpose from one whose write failed below.
            failures.append({name, QStringLiteral("kept: it could not be read at start"), true});
            return;
        }
        QString error;
        if (!write(&error)) {
            failures.append({name, error});
        }
    };
    save(palettefile::FileName,
         [&](QString* e) { return palettefile::save(palettefile::FileName, source.palette.all(), e); });
    save(settingsfile::FileName,
         [&](QString* e) { return settingsfile::save(settingsfile::FileName, source.settings, windows, e); });
    save(historyfile::name(),
         [&](QString* e) { return historyfile::save(historyfile::name(), source.history.items(), e); });
    return failures;
}

} // namespace datafiles
