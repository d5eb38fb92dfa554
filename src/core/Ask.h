#pragma once

#include <QString>

class Answer;
class MessageBoxes;

// A message box whose answer is also stored in `Answer`, for whoever waits on it.
class Ask
{
public:
    Ask(MessageBoxes& boxes, Answer& answer);

    /** Shows `text` modally; 1 (OK) or 2 (Cancel), also set as the answer. */
    int messageBox(const QString& text, int style, const QString& title = QString());

private:
    MessageBoxes& m_boxes;
    Answer& m_answer;
};
