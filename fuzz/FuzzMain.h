#pragma once

#include <QCoreApplication>

// The readers need a Qt core application for the codecs only; one for the whole run.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "nurevo_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}
