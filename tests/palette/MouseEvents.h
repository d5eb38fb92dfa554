#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Mouse events delivered as the window system would, through the event
// filters and on to the parents while a widget ignores them.
namespace mouse {

inline bool send(QEvent::Type type, QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                 QPoint pos = QPoint(-1, -1))
{
    if (pos == QPoint(-1, -1)) {
        pos = w->rect().center();
    }
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, modifiers);
    return QApplication::sendEvent(w, &e);
}

inline void move(QWidget* w, QPoint pos = QPoint(-1, -1))
{
    send(QEvent::MouseMove, w, Qt::NoButton, {}, pos);
}

inline void press(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}, QPoint pos = QPoint(-1, -1))
{
    send(QEvent::MouseButtonPress, w, button, modifiers, pos);
}

inline void click(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}, QPoint pos = QPoint(-1, -1))
{
    send(QEvent::MouseButtonPress, w, button, modifiers, pos);
    send(QEvent::MouseButtonRelease, w, button, modifiers, pos);
}

} // namespace mouse
