#pragma once

class QWidget;

// Puts a window on top of all others (mode 1) or releases it (mode 0), and
// shows it in both cases. Any other mode does nothing and gives 0.
int SetTopMost(QWidget* form, int mode);
