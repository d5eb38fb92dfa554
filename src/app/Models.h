#pragma once

#include "app/Session.h"
#include "files/Stored.h"
#include "palette/EntryEditor.h"
#include "palette/NowAgoControls.h"
#include "palette/SnippetPalette.h"

// The session's models as the units take them: the parts the data files hold
// (readers take a Target, writers a Source), and the palette's and the Now and
// Ago controls' models.
inline settingsfile::Target settingsFields(Session& s)
{
    return {s.state.windows(), s.state.history(), s.state.alarm(), s.settings, s.alarm};
}

inline settingsfile::Source settingsFields(const Session& s)
{
    return {s.state, s.state, s.state, s.settings, s.alarm};
}

inline datafiles::Target storedModels(Session& s)
{
    return {s.state.ButtonText, settingsFields(s), s.history};
}

inline datafiles::Source storedModels(const Session& s)
{
    return {s.state.ButtonText, settingsFields(s), s.history};
}

inline PaletteModels paletteModels(Session& s)
{
    return {s.state.palette(), s.settings, s.nowAgo, s.clipboard, s.clock};
}

inline NowAgoModels nowAgoModels(Session& s)
{
    return {s.nowAgo, s.history, s.state.history(), s.clipboard, s.clock, s.guard, s.trayTip};
}

inline EntryEditor* newEntryEditor(Session& s, QWidget* owner)
{
    return new EntryEditor(s.state, s.guard, s.clock, s.dialogs, s.ask, owner);
}
