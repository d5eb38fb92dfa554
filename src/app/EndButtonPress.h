#pragma once

#include <QObject>

class Exits;

// The MouseDown of b_end. A press that opens a question or the menu is used up,
// so the button never sees it and no click (which would hide) follows.
class EndButtonPress : public QObject
{
public:
    EndButtonPress(Exits& exits, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Exits& m_exits;
};
