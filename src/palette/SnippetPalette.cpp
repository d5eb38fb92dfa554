/*
 * Holds the rules of the snippet buttons: which text a button stands for, and what clicks,
 * presses, menu commands and hovering do to it. A button number and the current SetNo together
 * give the index into ButtonText, so the same ten buttons show another set once SetNo changes and
 * RefreshButtons() has run. Reads go through snippet() and writes through store(), which also
 * updates the caption. MenuButton links a press to the menu command chosen later.
 */
#include "palette/SnippetPalette.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "palette/SetButtons.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"

namespace {

constexpr int CaptionChars = 8;

Qt::KeyboardModifiers shiftState(Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl and Alt take part in the exact combination.
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

} // namespace

SnippetPalette::SnippetPalette(const PaletteModels& models, PaletteView& view, EditorService& editor)
    : m_models(models)
    , m_view(view)
    , m_editor(editor)
{
}

int SnippetPalette::snippetIndex(int button) const
{
    return PaletteState::buttonIndex(button, m_models.state.SetNo);
}

QString SnippetPalette::snippet(int button) const
{
    const int n = snippetIndex(button);
    // An index outside 1..ButtonCount reads as an empty text instead of reaching into the array.
    return n >= 1 && n <= PaletteState::ButtonCount ? m_models.state.ButtonText.at(n) : QString();
}

void SnippetPalette::store(int button, const QString& text)
{
    const int n = snippetIndex(button);
    // Out of range, neither the state nor the caption changes, so the two stay in step.
    if (n < 1 || n > PaletteState::ButtonCount) {
        return;
    }
    m_models.state.ButtonText.set(n, text);
    m_view.setCommandCaption(button, text::leftChars(text, CaptionChars));
}

void SnippetPalette::RefreshButtons()
{
    for (int i = 1; i <= 10; ++i) {
        m_view.setCommandCaption(i, text::leftChars(snippet(i), CaptionChars));
    }
}

void SnippetPalette::click(int button)
{
    // Clearing and setting as one change of owner: the clipboard then holds
    // this text alone, and the watch sees one change.
    m_models.clipboard.clearAndSetText(snippet(button));
}

bool SnippetPalette::press(int button, Qt::MouseButton mouseButton, Qt::KeyboardModifiers modifiers,
                           const QPoint& globalPos)
{
    // Set before any branch, because the menu commands take no argument and read the button from
    // here.
    m_models.state.MenuButton = button;
    if (mouseButton == Qt::RightButton) {
        // With Right_CHK on, a right press copies at once and no menu opens.
        if (Settings::checked(m_models.settings.Right_CHK)) {
            click(button);
            m_view.focusCommand(button);
        } else {
            m_view.popupButtonMenu(globalPos);
        }
        return true;
    }
    if (mouseButton != Qt::LeftButton) {
        return true;
    }
    // The comparisons below are exact: Ctrl+Shift matches neither, so it acts as a plain left
    // press.
    const Qt::KeyboardModifiers shift = shiftState(modifiers);
    if (shift == Qt::ShiftModifier) {
        edit(button);
        // Copying the snippet after the edit or the cancel would surprise the user.
        return true;
    }
    // Returns false afterwards, so the normal click still follows and copies the button's snippet,
    // by then the newly registered one, to the clipboard.
    if (shift == Qt::ControlModifier) {
        registerClipboard(button);
    }
    return false;
}

void SnippetPalette::registerClipboard(int button)
{
    // A registration the user asks for may take a password manager's text.
    const Clipboard::Read read = m_models.clipboard.readText(Clipboard::Secrets::Allow);
    if (!read.ok) {
        // An owner that does not answer must not wipe the stored snippet.
        return;
    }
    store(button, read.text);
}

void SnippetPalette::edit(int button)
{
    // The editor works on a local copy, which is stored when ShowEditor() returns true; otherwise
    // the snippet stays as it was.
    QString text = snippet(button);
    if (m_editor.ShowEditor(text)) {
        store(button, text);
    }
}

void SnippetPalette::mnuCLIP_in()
{
    // With no button remembered, the command does nothing; the three commands below follow the
    // same rule.
    if (const std::optional<int> b = m_models.state.MenuButton) {
        click(*b);
        m_view.focusCommand(*b);
    }
}

void SnippetPalette::mnuButton_TOUROKU()
{
    if (const std::optional<int> b = m_models.state.MenuButton) {
        registerClipboard(*b);
    }
}

void SnippetPalette::mnuBUTTON_clear()
{
    if (const std::optional<int> b = m_models.state.MenuButton) {
        store(*b, QString());
    }
}

void SnippetPalette::mnuButton_EDIT()
{
    if (const std::optional<int> b = m_models.state.MenuButton) {
        edit(*b);
    }
}

void SnippetPalette::selectSet(int set)
{
    // SetNo must change before RefreshButtons(), which looks up the captions through it. set must
    // be 1..4, as it indexes Left: set 2 puts the line from 720 to 1335.
    m_models.state.SetNo = set;
    const int x1 = setbuttons::Left[set - 1];
    m_view.placeLine1(x1, x1 + setbuttons::Width);
    RefreshButtons();
}

void SnippetPalette::setClicked(int set)
{
    selectSet(set);
}

void SnippetPalette::setHovered(int set)
{
    // Mouse moves arrive in streams; without this check each one over the same button would set
    // the focus again and rewrite ten captions.
    if (m_models.state.HoverSet == set) {
        return;
    }
    m_models.state.HoverSet = set;
    m_view.focusSet(set);
    selectSet(set);
    if (m_models.settings.option2()) {
        writeStrip(hover::set(set));
    }
}

void SnippetPalette::hover(hover::Target target, int index)
{
    // Sets come before the option2 check because hovering one selects it even when the strip is
    // hidden.
    if (target == hover::Target::Set) {
        setHovered(index);
        return;
    }
    if (!m_models.settings.option2()) {
        return;
    }
    writeStrip(hover::text(target, index, m_models.state, m_models.settings, m_models.nowAgo, m_models.clock.now().date()));
}

void SnippetPalette::menuKey(int button, const QPoint& globalPos)
{
    // A menu request does not pass through press(), so the button has to be remembered here.
    m_models.state.MenuButton = button;
    m_view.popupButtonMenu(globalPos);
}

QString SnippetPalette::description(hover::Target target, int index) const
{
    // Unlike hover(), this ignores option2: the description is wanted even when the strip is
    // hidden.
    return hover::text(target, index, m_models.state, m_models.settings, m_models.nowAgo, m_models.clock.now().date());
}

void SnippetPalette::trayActivity()
{
    // Activity at the tray icon empties the strip, so the last hover text does not stay behind.
    if (m_models.settings.option2()) {
        writeStrip(QString());
    }
}

void SnippetPalette::writeStrip(const QString& text)
{
    m_view.setStripText(text);
}
