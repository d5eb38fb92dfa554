#pragma once

#include "core/Session.h"
#include "files/Stored.h"

// The parts of the session's models that the data files hold, as their
// readers (Target) and writers (Source) take them.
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
