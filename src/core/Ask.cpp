/*
 * Passes a message box through and records its result in the shared Answer, which signals before
 * messageBox returns.
 */
#include "core/Ask.h"

#include "core/Answer.h"
#include "platform/MessageBoxes.h"

Ask::Ask(MessageBoxes& boxes, Answer& answer)
    : m_boxes(boxes)
    , m_answer(answer)
{
}

int Ask::messageBox(const QString& text, int style, const QString& title)
{
    const int result = m_boxes.show(text, style, title);
    m_answer.setNumber(result);
    return result;
}
