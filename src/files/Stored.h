#pragma once

#include "files/SettingsFile.h"

class ButtonTexts;
class HistoryList;

// What the three data files (and the journal beside them) hold: the palette
// texts, the settings file's fields and the history.
namespace datafiles {

struct Source
{
    const ButtonTexts& palette;
    settingsfile::Source settings;
    const HistoryList& history;
};

// The same, for the readers to fill.
struct Target
{
    ButtonTexts& palette;
    settingsfile::Target settings;
    HistoryList& history;

    operator Source() const { return {palette, settings, history}; }
};

} // namespace datafiles
