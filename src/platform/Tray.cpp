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
