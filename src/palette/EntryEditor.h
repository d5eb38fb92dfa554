#pragma once

#include "core/Services.h"

#include <QObject>
#include <QPointer>

class EditorForm;
class QWidget;
class Ask;
class Clock;
class FileDialogs;
class NestingGuard;
struct PaletteState;

// Owns the entry editor across showings: creates it at its first use, keeps it
// hidden between showings, and drops it when its close box destroyed it.
class EntryEditor : public QObject, public EditorService
{
    Q_OBJECT
public:
    EntryEditor(PaletteState& state, NestingGuard& guard, Clock& clock, FileDialogs& dialogs, Ask& ask, QWidget* owner);
    ~EntryEditor() override;

    /** Shows the editor modally on `text`. Sets EditOK; on OK `text` holds the edited text. */
    bool ShowEditor(QString& text) override;

    /** The editor window, or null before its first use or after its close box. */
    EditorForm* form() const;
    /** The editor window, created hidden at its designed size and place if needed. */
    EditorForm* ensureForm();

private:
    PaletteState& m_state;
    NestingGuard& m_guard;
    Clock& m_clock;
    FileDialogs& m_dialogs;
    Ask& m_ask;
    QPointer<QWidget> m_owner;
    QPointer<EditorForm> m_form;
};
