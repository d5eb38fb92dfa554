#include "platform/Tray.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Qt's own choice of tray: StatusNotifierItem on every platform but X11, and on
// X11 when a watcher with a host is on the session bus as the icon is made.
bool statusNotifierTray()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher)) {
        return false;
    }
    QDBusInterface iface(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return iface.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace

QtTray::QtTray(const QIcon& icon, QObject* parent)
    : Tray(parent)
    , m_icon(new QSystemTrayIcon(icon, this))
    , m_statusNotifier(statusNotifierTray())
{
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        Q_EMIT mouseActivity();
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            Q_EMIT leftPressed();
            break;
        case QSystemTrayIcon::Context:
            if (m_statusNotifier) {
                // The host waits for the answer to its ContextMenu call: open
                // the menu after answering, not inside the call.
                QTimer::singleShot(0, this, [this] { Q_EMIT rightPressed(QCursor::pos()); });
            } else {
                Q_EMIT rightPressed(QCursor::pos());
            }
            break;
        default:
            // Double and middle clicks do nothing beyond the activity itself.
            break;
        }
    });
}

QtTray::~QtTray()
{
    m_icon->hide();
}

QString QtTray::toolTipFor(const QString& tip)
{
    if (tip.isEmpty()) {
        return QString();
    }
    // Tool tips guess rich text: a copied "<b>" must show as typed, and so must
    // "&" or a quote, which an escaped text without a tag would show as "&amp;".
    // The paragraph marks it as rich text for certain and keeps runs of spaces.
    QString html = tip.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    html.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"white-space:pre\">") + html + QStringLiteral("</p>");
}

void QtTray::setMenu(QMenu* menu)
{
    // An X11 tray opens the menu of setContextMenu by itself at a right press,
    // besides the program's own: there the program alone opens it.
    if (m_statusNotifier) {
        m_icon->setContextMenu(menu);
    }
}

bool QtTray::available() const
{
    // Qt asks the same tray it uses: the StatusNotifier watcher with a host,
    // else the X11 tray's selection owner.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTray::add(const QString& tip)
{
    m_tip = tip;
    m_icon->setToolTip(toolTipFor(tip));
    m_icon->show();
}

void QtTray::remove()
{
    m_icon->hide();
}

void QtTray::setTip(const QString& tip)
{
    m_tip = tip;
    m_icon->setToolTip(toolTipFor(tip));
}
