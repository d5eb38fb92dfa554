#pragma once

#include "core/Services.h"

#include <QObject>
#include <QPointer>

class EditorForm;
class QWidget;
class Session;

// Owns the entry editor across showings: creates it at its first use, keeps it
// hidden between showings, and drops it when its close box destroyed it.
class EntryEditor : public QObject, public EditorService
{
    Q_OBJECT
public:
    EntryEditor(Session& session, QWidget* owner);
    ~EntryEditor() override;

    /** Shows the editor modally on `text`. Sets EditOK; on OK `text` holds the edited text. */
    bool ShowEditor(QString& text) override;

    /** The editor window, or null before its first use or after its close box. */
    EditorForm* form() const;
    /** The editor window, created hidden at its designed size and place if needed. */
    EditorForm* ensureForm();

private:
    Session& m_session;
    QPointer<QWidget> m_owner;
    QPointer<EditorForm> m_form;
};
