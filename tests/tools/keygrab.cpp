// Another client that holds a key, for the end-to-end tests: grabs the key
// given in Qt's portable text (Ctrl+Alt+V by default) on the root window,
// prints "ready" (or "taken"), and keeps it until killed.

#include "platform/x11/X11Hotkey.h"

#include <QCoreApplication>
#include <QKeySequence>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString text = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Ctrl+Alt+V");
    auto hotkey = X11Hotkey::open();
    if (!hotkey) {
        std::printf("no display\n");
        return 1;
    }
    const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
    const bool ok = !key.isEmpty() && hotkey->setKey(true, key[0]) == X11Hotkey::Grab::Ok;
    std::printf(ok ? "ready\n" : "taken\n");
    std::fflush(stdout);
    return ok ? app.exec() : 1;
}
