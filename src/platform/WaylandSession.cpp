#include "platform/WaylandSession.h"

#include "platform/DataControlClipboard.h"

#include <QGuiApplication>
#include <QtGlobal>

bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void choosePlatformPlugin()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !isWaylandSession()) {
        return;
    }
    // Each list falls back to the next plugin when the first cannot start.
    if (DataControlClipboard::offered()) {
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    } else if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    } else {
        qputenv("QT_QPA_PLATFORM", "wayland");
    }
}

bool windowPositionsKnown()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
