#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A button at its designed place in twips, under the object name tests find it by, that is no
// default button unless its window makes it one.
QPushButton* placedButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                          int height);
