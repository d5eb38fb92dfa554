#include "platform/Tray.h"

#include <QCursor>
#include <QSystemTrayIcon>

QtTray::QtTray(const QIcon& icon, QObject* parent)
    : Tray(parent)
    , m_icon(new QSystemTrayIcon(icon, this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        Q_EMIT mouseActivity();
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            Q_EMIT leftPressed();
            break;
        case QSystemTrayIcon::Context:
            Q_EMIT rightPressed(QCursor::pos());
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

static QString escapedTip(const QString& tip)
{
    // Tool tips guess rich text: a copied "<b>" must show as typed.
    return tip.isEmpty() ? QString() : tip.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

void QtTray::add(const QString& tip)
{
    m_tip = tip;
    m_icon->setToolTip(escapedTip(tip));
    m_icon->show();
}

void QtTray::remove()
{
    m_icon->hide();
}

void QtTray::setTip(const QString& tip)
{
    m_tip = tip;
    m_icon->setToolTip(escapedTip(tip));
}
