#pragma once

class App;

// Each subsystem creates its windows and attaches its behaviour to the main
// window's controls and to the session's hooks. Called once, in this order,
// when the App is built and before StartUp.
void attachFiles(App& app);
void attachPalette(App& app);
void attachHistory(App& app);
void attachDatestamp(App& app);
void attachSettings(App& app);
void attachAlarm(App& app);
void attachExits(App& app);
