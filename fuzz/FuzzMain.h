#pragma once

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

// The readers need a Qt core application for the codecs only; one for the whole run.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "nurevo_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

// A round trip that did not come back the same is a finding, as a crash is.
inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "round trip broken: %s\n", what);
        std::abort();
    }
}
