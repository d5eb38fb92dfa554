#include "widgets/FocusReturn.h"

#include <QApplication>
#include <QWidget>

FocusReturn::FocusReturn()
    : m_window(QApplication::activeWindow())
    , m_focus(QApplication::focusWidget())
{
}

FocusReturn::~FocusReturn()
{
    if (!m_window || !m_window->isVisible() || m_window->isMinimized()) {
        return;
    }
    // An outer modal window still takes the input: it gets the focus back itself.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != m_window) {
        return;
    }
    m_window->activateWindow();
    if (m_focus && m_focus->window() == m_window && m_focus->isVisible()) {
        m_focus->setFocus(Qt::OtherFocusReason);
    }
}
