#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <memory>

// One global shortcut through the desktop portal: a session is created, the
// shortcut is bound with the trigger we would like (the desktop asks the user
// and may choose another), and the portal says when it is pressed. Every
// answer arrives later, as a Response signal of a request object.
class PortalShortcuts : public QObject
{
    Q_OBJECT
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString Interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    static inline const QString ShortcutId = QStringLiteral("popup");

    /** nullptr when the session bus has no desktop portal, running or to be started. */
    static std::unique_ptr<PortalShortcuts> open(const QDBusConnection& bus, QObject* parent = nullptr);

    /** Binds the shortcut, asking for `trigger` in the shortcuts
     *  portal's shortcut form ("CTRL+ALT+v"); an empty trigger lets the user
     *  choose. `bound` follows once the portal lists our shortcut as bound;
     *  `failed` when it refuses, or answers without it. */
    void bind(const QString& description, const QString& trigger);
    /** Ends the session: the shortcut is no longer ours. */
    void unbind();

Q_SIGNALS:
    void activated();
    void bound();
    void failed();
    /** The portal offers no global shortcuts at all. */
    void unsupported();

private Q_SLOTS:
    void sessionResponse(uint response, const QVariantMap& results);
    void bindResponse(uint response, const QVariantMap& results);
    void onActivated(const QDBusMessage& message);

private:
    PortalShortcuts(const QDBusConnection& bus, QObject* parent);
    /** A new handle token, with `slot` subscribed to the request object a call
     *  with it will answer on, before the call is made. */
    QString expectResponse(const char* slot);
    /** Makes a portal call; `failed` follows when the portal refuses it,
     *  `unsupported` when it lacks the interface. */
    void callPortal(const QDBusMessage& call);
    void bindNow();

    QDBusConnection m_bus;
    QString m_session;
    QString m_description;
    QString m_trigger;
    bool m_wanted = false;
    int m_tokens = 0;
};
