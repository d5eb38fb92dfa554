#include "palette/PaletteKeyboard.h"

#include "palette/MainWindow.h"

#include <QKeyEvent>
#include <QPushButton>

PaletteKeyboard::PaletteKeyboard(MainWindow& window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    // The focused control sees a key first (a button moves the focus on the
    // arrow keys), so every control of the window is watched.
    m_window.installEventFilter(this);
    for (QWidget* w : m_window.findChildren<QWidget*>()) {
        // The windows it parents (dialogs, menus) keep their own keys.
        if (w->window() == &m_window) {
            w->installEventFilter(this);
        }
    }
}

void PaletteKeyboard::choose(const palettekeys::Choice& choice)
{
    using palettekeys::Choice;
    switch (choice.kind) {
    case Choice::Snippet:
        m_window.command(choice.index)->click();
        Q_EMIT snippetChosen(choice.index);
        m_window.b_end()->click();
        break;
    case Choice::Set:
        m_window.seting(choice.index)->click();
        break;
    case Choice::History:
        m_window.b_itiran()->click();
        break;
    case Choice::Dates:
        m_window.b_HIDUKE()->click();
        break;
    case Choice::Hide:
        m_window.b_end()->click();
        break;
    case Choice::None:
        break;
    }
}

bool PaletteKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_active || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
        return QObject::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_window) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const palettekeys::Choice choice = palettekeys::choiceFor(key->key(), key->modifiers(), key->text());
    if (choice.kind == palettekeys::Choice::None) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Ours before any shortcut: the key comes back as a key press.
        event->accept();
        return true;
    }
    // Held keys repeat; one press is one choice.
    if (!key->isAutoRepeat()) {
        choose(choice);
    }
    return true;
}
