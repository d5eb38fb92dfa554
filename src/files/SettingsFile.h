#pragma once

#include "files/SafeFile.h"

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class Settings;
class AlarmRows;
struct AlarmState;
struct HistoryState;
struct WindowState;

// "nurevo_SET.ini": 46 lines, a label before each value, values at fixed line
// numbers. Lines 1-32 are in print form, lines 33-46 in write form.
namespace settingsfile {

inline const QString FileName = QStringLiteral("nurevo_SET.ini");

// What the writer needs to know of a window; positions and sizes in twips.
struct WindowPlace
{
    bool present = false;
    int left = 0;
    int top = 0;
    bool minimized = false;
    // Outer size, the target's frame included.
    int outerWidth = 0;
    int outerHeight = 0;
};

struct Windows
{
    WindowPlace main;
    WindowPlace history;
    int screenWidth = 0;
    int screenHeight = 0;
};

// What the file holds: the window places and the history limit of the state,
// the alarm times, the options and the alarm rows.
struct Source
{
    const WindowState& windows;
    const HistoryState& history;
    const AlarmState& alarm;
    const Settings& settings;
    const AlarmRows& rows;
};

// The same, for the reader to fill.
struct Target
{
    WindowState& windows;
    HistoryState& history;
    AlarmState& alarm;
    Settings& settings;
    AlarmRows& rows;

    operator Source() const { return {windows, history, alarm, settings, rows}; }
};

// What the reader does to the windows; positions in twips.
struct Effects
{
    std::function<void(int left, int top)> moveMain;
    std::function<void(int left, int top)> moveHistory;
    std::function<void()> applyMainHeight;
};

/** The hour and minute boxes for a time text: "hh" and "nn", or 12 and 00 when the
 *  text is not a time of day. */
std::pair<QString, QString> hourAndMinute(const QString& time);

/** The whole file as text from the current state. */
QString format(const Source& source, const Windows& windows);

/** Applies the lines in order; the first fault (a missing line, a value out of range)
 *  ends the reading, and what was applied stays. False when a fault ended it. */
bool read(QIODevice& device, const Target& target, const Effects& effects);
bool write(QIODevice& device, const Source& source, const Windows& windows, QString* error = nullptr);

/** Whether `text` is a whole settings file: every line there and each value one the
 *  reader takes (a file cut short, or with a hole in it, is not). */
bool isWhole(const QString& text);
/** Whether line `index` (from 0) of a file's `lines` holds a window's place: a
 *  machine's own, which another machine sharing the file does not change. */
bool isPlaceLine(const QStringList& lines, int index);

/** Reads the file at `path`; Missing and Failed leave everything as it was. `partial`
 *  says whether a fault ended the reading before the last line. */
safefile::Read load(const QString& path, const Target& target, const Effects& effects, bool* partial = nullptr);
bool save(const QString& path, const Source& source, const Windows& windows, QString* error = nullptr);

} // namespace settingsfile
