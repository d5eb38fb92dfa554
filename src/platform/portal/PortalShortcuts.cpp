#include "platform/portal/PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPortal, "nurevo.portal")

namespace {

const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One entry of BindShortcuts' a(sa{sv}): the shortcut's id and its properties.
struct Shortcut
{
    QString id;
    QVariantMap properties;
};

} // namespace

Q_DECLARE_METATYPE(Shortcut)

namespace {

QDBusArgument& operator<<(QDBusArgument& out, const Shortcut& s)
{
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Shortcut& s)
{
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}

} // namespace

PortalShortcuts::PortalShortcuts(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
}

std::unique_ptr<PortalShortcuts> PortalShortcuts::open(const QDBusConnection& bus, QObject* parent)
{
    if (!bus.isConnected() || !bus.interface()) {
        return nullptr;
    }
    if (!bus.interface()->isServiceRegistered(Service).value()) {
        // Not running yet, as at the start of a login: the bus starts it when it can.
        const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
        if (!activatable.isValid() || !activatable.value().contains(Service)) {
            return nullptr;
        }
        // Without waiting: the calls that follow queue behind its start.
        bus.interface()->asyncCall(QStringLiteral("StartServiceByName"), Service, uint(0));
    }
    // Nothing more is asked here, so nothing waits for the portal: one that
    // lacks the interface refuses CreateSession, and `failed` says so.
    std::unique_ptr<PortalShortcuts> p(new PortalShortcuts(bus, parent));
    if (!p->m_bus.connect(Service, Path, Interface, QStringLiteral("Activated"), p.get(),
                          SLOT(onActivated(QDBusMessage)))) {
        qCWarning(lcPortal) << "cannot listen to the portal's shortcuts";
        return nullptr;
    }
    return p;
}

QString PortalShortcuts::expectResponse(const char* slot)
{
    const QString token = QStringLiteral("nurevo%1").arg(++m_tokens);
    // The portal names the request after our unique name and the token.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = Path + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    m_bus.connect(Service, path, RequestInterface, QStringLiteral("Response"), this, slot);
    return token;
}

void PortalShortcuts::callPortal(const QDBusMessage& call)
{
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const QString method = call.member();
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            const QDBusError::ErrorType type = w->error().type();
            if (type == QDBusError::UnknownInterface || type == QDBusError::UnknownMethod ||
                type == QDBusError::UnknownObject) {
                // A portal without global shortcuts (wlroots', GNOME's): the
                // desktop binds keys in its own settings, as for no portal at all.
                qCInfo(lcPortal) << "the desktop's portal has no global shortcuts: bind `nurevo --popup` to a key";
                Q_EMIT unsupported();
                return;
            }
            qCWarning(lcPortal) << qUtf8Printable(method) << "failed:" << w->error().message();
            Q_EMIT failed();
        }
    });
}

void PortalShortcuts::bind(const QString& description, const QString& trigger)
{
    m_description = description;
    m_trigger = trigger;
    m_wanted = true;
    if (!m_session.isEmpty()) {
        bindNow();
        return;
    }
    const QString token = expectResponse(SLOT(sessionResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("nurevo")}};
    callPortal(call);
}

void PortalShortcuts::sessionResponse(uint response, const QVariantMap& results)
{
    const QString session = results.value(QStringLiteral("session_handle")).toString();
    if (response != 0 || session.isEmpty()) {
        qCWarning(lcPortal) << "the portal created no session:" << response;
        Q_EMIT failed();
        return;
    }
    m_session = session;
    if (m_wanted) {
        bindNow();
    }
}

void PortalShortcuts::bindNow()
{
    const QString token = expectResponse(SLOT(bindResponse(uint, QVariantMap)));
    QVariantMap properties{{QStringLiteral("description"), m_description}};
    if (!m_trigger.isEmpty()) {
        properties.insert(QStringLiteral("preferred_trigger"), m_trigger);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session))
         << QVariant::fromValue(QList<Shortcut>{{ShortcutId, properties}}) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    callPortal(call);
}

void PortalShortcuts::bindResponse(uint response, const QVariantMap& results)
{
    if (response == 0) {
        // A success that lists no shortcut of ours binds nothing (Plasma 5.27
        // answers so for a program it cannot name).
        const QList<Shortcut> shortcuts = qdbus_cast<QList<Shortcut>>(results.value(QStringLiteral("shortcuts")));
        const bool ours = std::any_of(shortcuts.begin(), shortcuts.end(),
                                      [](const Shortcut& s) { return s.id == ShortcutId; });
        if (ours) {
            Q_EMIT bound();
        } else {
            qCWarning(lcPortal) << "the portal bound no shortcut of ours";
            Q_EMIT failed();
        }
    } else {
        // 1: the user declined in the desktop's dialog; 2: another failure.
        qCWarning(lcPortal) << "the shortcut was not bound:" << response;
        Q_EMIT failed();
    }
}

void PortalShortcuts::unbind()
{
    m_wanted = false;
    if (m_session.isEmpty()) {
        return;
    }
    m_bus.asyncCall(QDBusMessage::createMethodCall(Service, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                                   QStringLiteral("Close")));
    m_session.clear();
}

void PortalShortcuts::onActivated(const QDBusMessage& message)
{
    // Activated (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2) {
        return;
    }
    const QString session = qdbus_cast<QDBusObjectPath>(args.at(0)).path();
    if (m_wanted && session == m_session && args.at(1).toString() == ShortcutId) {
        Q_EMIT activated();
    }
}
