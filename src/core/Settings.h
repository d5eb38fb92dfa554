#pragma once

#include <QObject>
#include <QString>

// The user options. The settings dialog edits them in place; every reader
// looks at them at the moment it needs them. Check boxes hold 0 or 1. Whoever
// changes a field says so with markChanged().
class Settings : public QObject
{
    Q_OBJECT
public:
    int W_temae_CHK = 0;
    int NO_Scr_Save_CHK = 0;
    QString rireki_MAX;
    int Right_CHK = 0;
    // Exactly one of Option1 / Option2 is selected; Option2 is the design value.
    bool Option1 = false;
    int NoHideRIREKI_CHK = 0;
    int icon_MESS_CHK = 0;

    bool option2() const { return !Option1; }
    static bool checked(int value) { return value != 0; }

    void markChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};
