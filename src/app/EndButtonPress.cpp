/*
 * Filters mouse presses, translates button and modifiers into the codes of Exits, and lets its
 * answer decide whether the watched object gets the event.
 */
#include "app/EndButtonPress.h"

#include "core/Exits.h"

#include <QMouseEvent>

EndButtonPress::EndButtonPress(Exits& exits, QObject* parent)
    : QObject(parent)
    , m_exits(exits)
{
}

bool EndButtonPress::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends the second press of a quick pair as a double-click, so both types count as presses.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) {
        return QObject::eventFilter(watched, event);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Stays 0 for a middle or other button, which is still reported.
    int button = 0;
    if (mouse->button() == Qt::LeftButton) {
        button = Exits::LeftButton;
    } else if (mouse->button() == Qt::RightButton) {
        button = Exits::RightButton;
    }
    const Qt::KeyboardModifiers mods = mouse->modifiers();
    const int shift = (mods & Qt::ShiftModifier ? Exits::ShiftMask : 0) |
                      (mods & Qt::ControlModifier ? Exits::CtrlMask : 0) |
                      (mods & Qt::AltModifier ? Exits::AltMask : 0);
    return m_exits.endButtonPressed(button, shift, mouse->globalPosition().toPoint());
}
