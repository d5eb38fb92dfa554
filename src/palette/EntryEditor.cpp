#include "palette/EntryEditor.h"

#include "core/Session.h"
#include "palette/EditorForm.h"
#include "platform/FocusReturn.h"
#include "platform/NestingGuard.h"

EntryEditor::EntryEditor(Session& session, QWidget* owner)
    : QObject(owner)
    , m_session(session)
    , m_owner(owner)
{
}

EntryEditor::~EntryEditor()
{
    delete m_form;
}

EditorForm* EntryEditor::form() const
{
    return m_form;
}

EditorForm* EntryEditor::ensureForm()
{
    if (!m_form) {
        m_form = new EditorForm(m_session, m_owner);
    }
    return m_form;
}

bool EntryEditor::ShowEditor(QString& text)
{
    EditorForm* form = ensureForm();
    form->setText(text);
    m_session.state.EditOK = false;
    {
        FocusReturn focusBack;
        NestingGuard::Scope scope(m_session.guard);
        form->exec();
    }
    if (!m_form) {
        return m_session.state.EditOK;
    }
    if (m_session.state.EditOK) {
        text = form->text();
    }
    if (form->closedByBox()) {
        // The next use builds the editor again from its design.
        m_form = nullptr;
        form->deleteLater();
    }
    return m_session.state.EditOK;
}
