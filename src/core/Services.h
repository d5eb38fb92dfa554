#pragma once

#include <QString>

// What one part of the program asks of another, one small interface per
// service. The composition root (app/) hands each unit, in its constructor,
// the services it uses; tests hand in recorders.

// Shows the entry editor modally on `text`; true (and the edited text in
// `text`) when it was closed with OK.
class EditorService
{
public:
    virtual bool ShowEditor(QString& text) = 0;

protected:
    ~EditorService() = default;
};

// The history window, shown and hidden.
class HistoryWindowService
{
public:
    virtual void ToggleHistory() = 0;
    virtual void CloseHistory() = 0;

protected:
    ~HistoryWindowService() = default;
};

// The date stamp window: created hidden when it does not exist yet, and hidden.
class DateWindowService
{
public:
    virtual void ensureDateWindow() = 0;
    virtual void hideDateWindow() = 0;

protected:
    ~DateWindowService() = default;
};

// Sets the main window's height for the chosen button-content display.
class MainHeightService
{
public:
    virtual void applyMainHeight() = 0;

protected:
    ~MainHeightService() = default;
};

// The alarm check: the clock caption and any alarm due in this minute.
class AlarmCheckService
{
public:
    virtual void CheckAlarm() = 0;

protected:
    ~AlarmCheckService() = default;
};

// The recovery journal as the exits use it.
class JournalService
{
public:
    /** Writes what is pending and stops writing. */
    virtual void flushJournal() = 0;
    /** Stops writing and removes the file. */
    virtual void removeJournal() = 0;

protected:
    ~JournalService() = default;
};
