/*
 * Runs the editor modally and returns its result through EditOK and the caller's string.
 * ShowEditor loads the text into a form built on demand and copies it back only after OK, so a
 * cancel leaves the caller's string alone.
 */
#include "palette/EntryEditor.h"

#include "core/AppState.h"
#include "palette/EditorForm.h"
#include "widgets/FocusReturn.h"
#include "platform/NestingGuard.h"

EntryEditor::EntryEditor(PaletteState& state, NestingGuard& guard, Clock& clock, FileDialogs& dialogs, Ask& ask,
                         QWidget* owner)
    : QObject(owner)
    , m_state(state)
    , m_guard(guard)
    , m_clock(clock)
    , m_dialogs(dialogs)
    , m_ask(ask)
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
        m_form = new EditorForm(m_state, m_clock, m_dialogs, m_ask, m_owner);
    }
    return m_form;
}

bool EntryEditor::ShowEditor(QString& text)
{
    EditorForm* form = ensureForm();
    form->setText(text);
    // Cleared first, so an OK from an earlier showing cannot count.
    m_state.EditOK = false;
    {
        FocusReturn focusBack;
        NestingGuard::Scope scope(m_guard);
        form->exec();
    }
    // exec() runs an event loop in which the form can be destroyed; m_form is then null while
    // `form` dangles.
    if (!m_form) {
        return m_state.EditOK;
    }
    if (m_state.EditOK) {
        text = form->text();
    }
    if (form->closedByBox()) {
        // The next use builds the editor again from its design.
        m_form = nullptr;
        form->deleteLater();
    }
    return m_state.EditOK;
}
