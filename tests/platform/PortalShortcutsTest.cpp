/*
 * Exercises the portal shortcut client over real D-Bus messages, on a private bus that the fixture
 * starts before a test and kills after it. In the full exchange, one named connection owns the
 * portal's service name and serves FakePortal, and another goes to PortalShortcuts::open. A bind
 * then reaches handleMessage, which replies with a request path and sends the result later as a
 * Response signal on that path. The waits on signal spies run the event loop that this delayed
 * answer needs. The service name has to be taken before open is called, except where its absence
 * is what is tested.
 */
#include "platform/DesktopKeyboard.h"
#include "platform/portal/PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PortalTrigger, NamesTheKeyAsTheShortcutsSpecificationDoes)
{
    // The letter has to come out in lower case although Qt names the key Key_V; modifiers stay in
    // capitals.
    EXPECT_EQ(portalTrigger(Qt::CTRL | Qt::ALT | Qt::Key_V), QStringLiteral("CTRL+ALT+v"));
    // Qt's META modifier is written LOGO in a trigger.
    EXPECT_EQ(portalTrigger(Qt::META | Qt::Key_F12), QStringLiteral("LOGO+F12"));
    EXPECT_EQ(portalTrigger(Qt::CTRL | Qt::SHIFT | Qt::Key_Space), QStringLiteral("CTRL+SHIFT+space"));
    EXPECT_EQ(portalTrigger(Qt::SHIFT | Qt::Key_Insert), QStringLiteral("SHIFT+Insert"));
}

// One entry of the shortcuts a BindShortcuts answer lists: a(sa{sv}).
struct BoundShortcut
{
    QString id;
    QVariantMap properties;
};

// The order written here fixes the wire signature (sa{sv}). Without the structure calls the id and
// the map would go out as two separate values rather than one list entry.
QDBusArgument& operator<<(QDBusArgument& out, const BoundShortcut& s)
{
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

// Reads the fields in the order they were written. Registering the type needs both operators, even
// though the fake just sends it.
const QDBusArgument& operator>>(const QDBusArgument& in, BoundShortcut& s)
{
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}

} // namespace

// Has to stand at global scope because it specialises a Qt template, which is why the unnamed
// namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(BoundShortcut)

namespace {

// The desktop's side, as the portal documents it: CreateSession and
// BindShortcuts answer on request objects named after the caller and its token.
class FakePortal : public QDBusVirtualObject
{
public:
    explicit FakePortal(QDBusConnection bus)
        : m_bus(bus)
    {
        // Entry and list are registered separately, before any answer is sent: Qt D-Bus cannot
        // marshal a custom type inside a variant map without this.
        qDBusRegisterMetaType<BoundShortcut>();
        qDBusRegisterMetaType<QList<BoundShortcut>>();
    }

    QString introspect(const QString&) const override { return QString(); }

    // Returning true tells Qt D-Bus that the call was answered here; false leaves the call to it
    // as unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            // Whichever property is asked for, the answer is 1. Get returns a variant by its
            // signature, so the number is wrapped in QDBusVariant instead of being sent as a bare
            // uint.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            // Built from the caller's own token and kept, so that a test can compare it with the
            // session named in BindShortcuts and press() can send it back.
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/x/") +
                options.value(QStringLiteral("session_handle_token")).toString();
            answer(message, connection, options, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            // Argument 0 is the session, 1 the list of shortcuts and 3 the options, whose
            // handle_token decides where the answer goes.
            const QList<QVariant> args = message.arguments();
            boundSession = qdbus_cast<QDBusObjectPath>(args.at(0)).path();
            // Qt leaves this nested type undecoded, so it is walked by hand in wire order: array,
            // structure, then id and properties.
            const QDBusArgument list = args.at(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                // Ids add up across entries and calls, while trigger keeps the last entry's value.
                // The two describe the same shortcut as long as a test binds a single one.
                ids << id;
                trigger = properties.value(QStringLiteral("preferred_trigger")).toString();
            }
            list.endArray();
            QVariantMap results;
            // With listsBound off, the response still carries the success code but its map has no
            // "shortcuts" entry.
            if (listsBound) {
                QList<BoundShortcut> shortcuts;
                for (const QString& id : std::as_const(ids)) {
                    shortcuts.append({id, {{QStringLiteral("trigger_description"), trigger}}});
                }
                results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
            }
            answer(message, connection, qdbus_cast<QVariantMap>(args.at(3)), results);
            return true;
        }
        return false;
    }

    // Needs a session created beforehand, since the signal names it. The id is passed on
    // unchecked, so a test can also announce a shortcut that was not bound.
    void press(const QString& id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(PortalShortcuts::Path, PortalShortcuts::Interface,
                                                         QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
        m_bus.send(signal);
    }

    QString session;
    QString boundSession;
    QStringList ids;
    QString trigger;
    // Whether the answer to BindShortcuts lists the shortcuts bound, as it should.
    bool listsBound = true;

private:
    void answer(const QDBusMessage& message, const QDBusConnection& connection, const QVariantMap& options,
                const QVariantMap& results)
    {
        // The request path is derived from the caller's unique bus name: ":1.42" loses its colon
        // and becomes "1_42", so token "t" gives a path ending in /request/1_42/t. The client can
        // work out the same path and listen before the reply arrives.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = PortalShortcuts::Path + QStringLiteral("/request/") + sender + QLatin1Char('/') +
            options.value(QStringLiteral("handle_token")).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // The timer's lambda holds copies and not the fake itself, so it does not depend on the
        // fake still existing when it fires.
        QDBusConnection bus = m_bus;
        // The answer follows the reply, as the desktop's dialog takes its time.
        QTimer::singleShot(10, [bus, request, results]() mutable {
            QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            // Response code 0 means success in the portal protocol; the results map follows it.
            response << uint(0) << results;
            bus.send(response);
        });
    }

    QDBusConnection m_bus;
};

class PortalShortcutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            // Skipping in SetUp also keeps the test body from running, though TearDown still
            // follows.
            GTEST_SKIP() << "needs dbus-daemon";
        }
        // A bus of our own: the desktop's is neither used nor needed.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       busArgs() << QStringLiteral("--nofork") << QStringLiteral("--print-address=1"));
        // The daemon was told to print its address on descriptor 1, its standard output, so the
        // first output is what the next line reads.
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        ASSERT_FALSE(m_address.isEmpty());
    }

    void TearDown() override
    {
        // Qt keeps connections by name for the whole process. If these names stayed, the next
        // test's connectToBus would get back the connection to the bus that has been killed.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QDBusConnection bus(const QString& name) { return QDBusConnection::connectToBus(m_address, name); }
    // A bus of the test's own that starts no service: what the machine has
    // installed (a real portal) stays out of it.
    virtual QStringList busArgs() { return busConfig(QString()); }

    QStringList busConfig(const QString& services)
    {
        QFile config(m_busDir.path() + QStringLiteral("/bus.conf"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                     "<listen>unix:tmpdir=" + QFile::encodeName(m_busDir.path()) + "</listen>");
        // Without a service folder the bus has nothing to start on demand, so a name exists on it
        // only once a connection takes it.
        if (!services.isEmpty()) {
            config.write("<servicedir>" + QFile::encodeName(services) + "</servicedir>");
        }
        // A bus refuses what its policy does not allow; own="*" is what lets a test take the
        // portal's name.
        config.write("<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // Closing flushes the text to disk before the daemon is started with this path.
        config.close();
        return {QStringLiteral("--config-file=") + config.fileName()};
    }

    // Declared ahead of m_daemon and therefore destroyed after it: the bus has its configuration
    // and socket in this folder.
    QTemporaryDir m_busDir;

    QProcess m_daemon;
    QString m_address;
};

TEST_F(PortalShortcutsTest, BindsThePreferredKeyAndReportsItsPresses)
{
    QDBusConnection desktop = bus(QStringLiteral("portal"));
    FakePortal portal(desktop);
    // The object goes up before the name, so a client that sees the service finds something
    // answering behind it.
    ASSERT_TRUE(desktop.registerVirtualObject(PortalShortcuts::Path, &portal));
    ASSERT_TRUE(desktop.registerService(PortalShortcuts::Service));

    auto shortcuts = PortalShortcuts::open(bus(QStringLiteral("client")));
    ASSERT_TRUE(shortcuts);
    // The spy is attached before bind so that no early signal is missed.
    QSignalSpy bound(shortcuts.get(), &PortalShortcuts::bound);
    shortcuts->bind(QStringLiteral("Nurevo"), QStringLiteral("CTRL+ALT+v"));
    ASSERT_TRUE(bound.wait(5000));
    EXPECT_EQ(portal.boundSession, portal.session);
    EXPECT_EQ(portal.ids, QStringList{PortalShortcuts::ShortcutId});
    EXPECT_EQ(portal.trigger, QStringLiteral("CTRL+ALT+v"));

    QSignalSpy activated(shortcuts.get(), &PortalShortcuts::activated);
    // The foreign id is sent first on purpose. Signals from one connection arrive in order, so
    // once the second press is reported the first has already been dealt with, and a count of 1
    // shows it was ignored.
    portal.press(QStringLiteral("another"));
    portal.press(PortalShortcuts::ShortcutId);
    ASSERT_TRUE(activated.wait(5000));
    EXPECT_EQ(activated.count(), 1);
}

// A portal without the interface (sway's, GNOME's) has no shortcuts to give:
// said as such, and no failure of a bind to tell the user of.
TEST_F(PortalShortcutsTest, APortalWithoutTheInterfaceIsUnsupported)
{
    QDBusConnection desktop = bus(QStringLiteral("portal"));
    // The name is taken but no object is registered, so the portal is found and calls to it come
    // back as errors.
    ASSERT_TRUE(desktop.registerService(PortalShortcuts::Service));
    auto shortcuts = PortalShortcuts::open(bus(QStringLiteral("client")));
    ASSERT_TRUE(shortcuts);
    QSignalSpy failed(shortcuts.get(), &PortalShortcuts::failed);
    QSignalSpy unsupported(shortcuts.get(), &PortalShortcuts::unsupported);
    shortcuts->bind(QStringLiteral("Nurevo"), QStringLiteral("CTRL+ALT+v"));
    EXPECT_TRUE(unsupported.wait(5000));
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(PortalShortcutsTest, NoPortalOnTheBusGivesNone)
{
    // Nobody owns the service name and the bus cannot start it, so open gives a null pointer
    // instead of an object that fails later.
    EXPECT_FALSE(PortalShortcuts::open(bus(QStringLiteral("client"))));
}

TEST_F(PortalShortcutsTest, ASuccessThatListsNoShortcutOfOursFails)
{
    QDBusConnection desktop = bus(QStringLiteral("portal"));
    FakePortal portal(desktop);
    // Set before bind, as it is read while BindShortcuts is being answered.
    portal.listsBound = false;
    ASSERT_TRUE(desktop.registerVirtualObject(PortalShortcuts::Path, &portal));
    ASSERT_TRUE(desktop.registerService(PortalShortcuts::Service));
    auto shortcuts = PortalShortcuts::open(bus(QStringLiteral("client")));
    ASSERT_TRUE(shortcuts);
    QSignalSpy bound(shortcuts.get(), &PortalShortcuts::bound);
    QSignalSpy failed(shortcuts.get(), &PortalShortcuts::failed);
    shortcuts->bind(QStringLiteral("Nurevo"), QStringLiteral("CTRL+ALT+v"));
    EXPECT_TRUE(failed.wait(5000));
    EXPECT_EQ(bound.count(), 0);
}

// A bus that starts the portal on demand, as a login's bus does before anything asked for it.
class ActivatablePortalTest : public PortalShortcutsTest
{
protected:
    // SetUp calls this while it assembles the daemon's arguments, so the service file is already
    // in place when the bus starts and reads the folder.
    QStringList busArgs() override
    {
        const QString services = m_busDir.path() + QStringLiteral("/services");
        QDir().mkpath(services);
        QFile service(services + QStringLiteral("/portal.service"));
        EXPECT_TRUE(service.open(QIODevice::WriteOnly));
        // A portal that fails to start: what matters is that it is asked for.
        service.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/false\n");
        service.close();
        return busConfig(services);
    }
};

TEST_F(ActivatablePortalTest, APortalTheBusCanStartIsUsedAndItsFailureSaid)
{
    auto shortcuts = PortalShortcuts::open(bus(QStringLiteral("client")));
    // No connection has taken the portal's name here, so open has to accept a service that the bus
    // merely knows how to start.
    ASSERT_TRUE(shortcuts);
    QSignalSpy failed(shortcuts.get(), &PortalShortcuts::failed);
    shortcuts->bind(QStringLiteral("Nurevo"), QStringLiteral("CTRL+ALT+v"));
    // /bin/false exits without taking the name, so the start fails, and the client has to report
    // that through failed.
    EXPECT_TRUE(failed.wait(10000));
}

} // namespace
