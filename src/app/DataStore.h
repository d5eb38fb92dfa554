#pragma once

#include "core/Exits.h"
#include "core/Services.h"
#include "files/SettingsFile.h"
#include "files/Stored.h"

#include <QObject>
#include <QStringList>

class HistoryWindow;
class Journal;
class MainWindow;
class MessageBoxes;
class OutsideChanges;

// The three data files and the recovery journal for the running program:
// reads them at start-up (from a journal left behind, when there is one),
// writes the journal while the program is resident, and the files at exit.
class DataStore : public QObject, public JournalService
{
public:
    DataStore(const datafiles::Target& models, MessageBoxes& boxes, MainWindow& main, HistoryWindow& history,
              MainHeightService& mainHeight, QObject* parent = nullptr);

    /** Reads the palette, settings and history files, in that order. */
    void LoadAll();
    /** Start-up is done: the journal starts, and the user is told (without a modal
     *  loop) what start-up restored, kept aside or could not read. */
    void resident();
    /** Writes the three files, except those whose read failed; the ones not written. */
    QList<FileFailure> saveAll();

    /** What merges other machines' saves while the program runs. */
    OutsideChanges& outside() { return *m_outside; }

    void flushJournal() override;
    void removeJournal() override;

private:
    settingsfile::Windows windows() const;

    datafiles::Target m_models;
    MessageBoxes& m_boxes;
    MainWindow& m_main;
    HistoryWindow& m_history;
    MainHeightService& m_mainHeight;
    Journal* m_journal;
    // Another machine's saves of the palette and settings files (and of the history, when
    // shared), merged in while we run.
    OutsideChanges* m_outside;
    // The data files start-up found but could not read: never written over.
    QStringList m_unread;
    // What start-up tells the user once it is resident; empty when nothing.
    QString m_notice;
    // The history is shared with the other machines too (拡張設定).
    bool m_shareHistory = false;
};
