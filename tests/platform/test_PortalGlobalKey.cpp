/*
 * Tests a global key bound through the desktop portal, and the hand-over to a second key provider
 * when the portal fails. Each test starts its own bus, then connects the fake portal and the
 * client to it separately, so the two have different senders. The fake queues its answers and
 * nothing moves until Until or Settle serves the event loop, so every expectation about an answer
 * needs one of them first. The fake records the calls, sessions and triggers it sees, and the
 * tests compare those records with the client's Taken and its callbacks. The bus is declared first
 * in each scope so that it outlives the connections made from it.
 */
#include "FakeGlobalKey.h"
#include "GlobalKeyChoice.h"
#include "PortalGlobalKey.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

// The portal client against a fake portal on a private session bus of its own (no service
// folders, so nothing is ever started on it): what it asks, which Activated signals count, and
// how a missing, refusing or silent portal hands the key to the other way.

namespace {

using namespace std::chrono_literals;

const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// Serves the event loop until `done` holds or the time is up.
bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // AllEvents returns at once when nothing is pending, so the short sleep keeps the wait
        // from spinning.
        std::this_thread::sleep_for(2ms);
    }
    // Asked once more after the loop, so a condition met by the last round of events still counts
    // when the deadline has passed.
    return done();
}

// The condition never holds, so this always serves events for the full 200 ms. Use it before
// checking that something did not happen, where there is no condition to wait for.
void Settle()
{
    Until([] { return false; }, 200ms);
}

// A dbus-daemon of its own, ended with the test.
class TPrivateBus {
public:
    TPrivateBus()
    {
        const std::string config = FFolder / "bus.conf";
        QFile file(QString::fromStdString(config));
        file.open(QIODevice::WriteOnly);
        // The socket is made inside the temporary folder, and the policy lets any connection own
        // any name, which the fake needs to claim the portal's name.
        file.write(
            QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>")
                .arg(QString::fromStdString(FFolder.Path()))
                .toUtf8());
        file.close();
        // Without forking the daemon stays the direct child of FDaemon, so terminate() reaches it.
        // The printed address is how the socket under the folder becomes known to Connect().
        FDaemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=") + QString::fromStdString(config), QStringLiteral("--nofork"),
                QStringLiteral("--print-address") });
        if (FDaemon.waitForReadyRead(5000))
            FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    }
    ~TPrivateBus()
    {
        // Qt keeps connections by name for the whole process, and the count starts again at 1 with
        // each bus. A name left registered would hand the next test its old connection to a daemon
        // that has ended.
        for (const QString& name : FNames)
            QDBusConnection::disconnectFromBus(name);
        FDaemon.terminate();
        FDaemon.waitForFinished(2000);
    }
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    // Each call opens a new connection with its own unique name on the bus, which is what lets a
    // test speak as the portal, as the client or as a stranger.
    QDBusConnection Connect()
    {
        const QString name = QStringLiteral("listamo-test-%1").arg(++FConnections);
        FNames.push_back(name);
        return QDBusConnection::connectToBus(FAddress, name);
    }

private:
    // Declared before FDaemon, so the folder with the socket and the configuration is destroyed
    // after the process object.
    TTempFolder FFolder;
    QProcess FDaemon;
    QString FAddress;
    QStringList FNames;
    int FConnections = 0;
};

// The frontend's side of org.freedesktop.portal.GlobalShortcuts, answering on the main thread.
// Each Response goes out before the call's reply, so a client that subscribes only after the
// reply misses it.
class TFakePortal : public QDBusVirtualObject {
public:
    // How BindShortcuts ends: with response 0, with response 1, or with neither a Response nor a
    // reply.
    enum class EBind { Grant, Cancel, Silent };

    TFakePortal(QDBusConnection bus, bool offered, EBind bind)
        : FBus(std::move(bus))
        , FOffered(offered)
        , FBind(bind)
    {
        // SubPath also routes calls on the paths below the desktop object here; without it a Close
        // on a session's own path would not arrive. The object is registered before the name is
        // claimed, so a client that sees the name finds the object behind it.
        FBus.registerVirtualObject(kDesktopPath, this, QDBusConnection::SubPath);
        FBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        // The message is copied into a queued call, so answer() runs later from the event loop of
        // this object's thread. Returning true claims the message, which leaves the reply to
        // answer().
        QMetaObject::invokeMethod(
            this, [this, message] { answer(message); }, Qt::QueuedConnection);
        return true;
    }

    // The bus stamps the signal with the unique name of the connection it is sent from, so `from`
    // decides who appears to be speaking. The argument types must stay object path, string, 64-bit
    // unsigned and map, the signature of the portal's Activated signal.
    void Activate(const QString& session, const QString& id, QDBusConnection from)
    {
        QDBusMessage signal
            = QDBusMessage::createSignal(kDesktopPath, kShortcuts, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        from.send(signal);
    }
    void Activate(const QString& session, const QString& id) { Activate(session, id, FBus); }

    // The signal comes from the session's own path, so the path alone says which session ended.
    void CloseSession(const QString& session)
    {
        FBus.send(QDBusMessage::createSignal(
            session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed")));
    }

    // Method names in order of arrival, with a "shortcut <id>" entry after BindShortcuts for each
    // shortcut it carried.
    QStringList Calls;
    QStringList Sessions;
    // Paths on which the client called Close; sessions ended through CloseSession are not added.
    QStringList Closed;
    // Description and Trigger hold the values of the last shortcut read, so a later binding
    // overwrites them.
    QString Description;
    QString Trigger;

private:
    void respond(const QString& request, uint response, const QVariantMap& results)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        FBus.send(signal);
    }

    // Builds the path a client can work out before it calls, from its own bus name and its token.
    // A sender ":1.42" with kind "request" and token "t" gives
    // "/org/freedesktop/portal/desktop/request/1_42/t".
    static QString pathOf(const QDBusMessage& call, const QString& kind, const QString& token)
    {
        QString sender = call.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return kDesktopPath + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') + token;
    }

    void answer(const QDBusMessage& call)
    {
        Calls << call.member();
        const QList<QVariant> args = call.arguments();
        if (call.member() == QStringLiteral("Close")) {
            Closed << call.path();
            return;
        }
        if (call.member() == QStringLiteral("Get")) {
            // A property is returned inside a variant, hence the QDBusVariant. The error stands
            // for a portal that runs but lacks this interface.
            FBus.send(FOffered
                    ? call.createReply(QVariant::fromValue(QDBusVariant(2u)))
                    : call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                        QStringLiteral("No such interface")));
            return;
        }
        if (call.member() == QStringLiteral("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(0));
            const QString request = pathOf(
                call, QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
            const QString session = pathOf(call, QStringLiteral("session"),
                options.value(QStringLiteral("session_handle_token")).toString());
            Sessions << session;
            respond(request, 0, { { QStringLiteral("session_handle"), session } });
            FBus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            return;
        }
        if (call.member() == QStringLiteral("BindShortcuts") && args.size() == 4) {
            // Only the newest session can be bound. A call for an older one gets no reply, and its
            // shortcuts are not recorded.
            if (args[0].value<QDBusObjectPath>().path() != Sessions.value(Sessions.size() - 1))
                return;
            // It must be const: that selects the reading overloads of QDBusArgument, while the
            // others would start writing. The reads follow the wire layout, an array of structures
            // that each hold an id and a property map.
            const QDBusArgument shortcuts = args[1].value<QDBusArgument>();
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                Calls << QStringLiteral("shortcut ") + id;
                Description = properties.value(QStringLiteral("description")).toString();
                Trigger = properties.value(QStringLiteral("preferred_trigger")).toString();
            }
            shortcuts.endArray();
            // Checked after the shortcuts are recorded, so a test can still see that a silent
            // portal was asked.
            if (FBind == EBind::Silent)
                return;
            const QString request = pathOf(call, QStringLiteral("request"),
                qdbus_cast<QVariantMap>(args[3]).value(QStringLiteral("handle_token")).toString());
            respond(request, FBind == EBind::Grant ? 0 : 1, {});
            FBus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        }
    }

    QDBusConnection FBus;
    bool FOffered;
    EBind FBind;
};

// Portable text reads the same in every locale, so the key names in the tests do not depend on the
// machine's language.
QKeySequence Key(const char* text)
{
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

} // namespace

TEST(PortalGlobalKey, BindsThroughThePortalAndCountsOnlyItsOwnSessionsShortcut)
{
    TPrivateBus bus;
    TFakePortal portal(bus.Connect(), true, TFakePortal::EBind::Grant);
    TPortalGlobalKey key(bus.Connect());
    int pressed = 0;
    int refused = 0;
    key.OnPressed = [&] { ++pressed; };
    key.OnRefused = [&] { ++refused; };

    ASSERT_TRUE(key.Bind(Key("Ctrl+Alt+Shift+L")));
    ASSERT_TRUE(Until([&] { return key.Taken(); })) << portal.Calls.join(QStringLiteral(", ")).toStdString();
    // The whole list is compared, so an extra or repeated call fails as well as a missing one.
    EXPECT_EQ(portal.Calls,
        QStringList({ QStringLiteral("Get"), QStringLiteral("CreateSession"), QStringLiteral("BindShortcuts"),
            QStringLiteral("shortcut show-window") }));
    // The trigger names modifiers in capitals and the letter in lower case; further down Meta
    // becomes LOGO and F9 stays as it is.
    EXPECT_EQ(portal.Trigger, QStringLiteral("CTRL+ALT+SHIFT+l"));
    EXPECT_FALSE(portal.Description.isEmpty());
    ASSERT_EQ(portal.Sessions.size(), 1);
    const QString session = portal.Sessions[0];

    // Another session's shortcut, another shortcut id, and our session's shortcut told by a
    // connection that is not the portal: none of them is our key.
    QDBusConnection stranger = bus.Connect();
    portal.Activate(session + QStringLiteral("x"), QStringLiteral("show-window"));
    portal.Activate(session, QStringLiteral("other"));
    portal.Activate(session, QStringLiteral("show-window"), stranger);
    Settle();
    EXPECT_EQ(pressed, 0);
    portal.Activate(session, QStringLiteral("show-window"));
    EXPECT_TRUE(Until([&] { return pressed > 0; }));
    // The wait above ends at the first press; this one gives a second, unwanted count time to
    // show.
    Settle();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(refused, 0);

    // Another key: the old session goes, and its shortcut no longer counts.
    ASSERT_TRUE(key.Bind(Key("Meta+F9")));
    // The session count is part of the condition so that the wait cannot end on the first
    // binding's state.
    ASSERT_TRUE(Until([&] { return key.Taken() && portal.Sessions.size() == 2; }));
    EXPECT_EQ(portal.Trigger, QStringLiteral("LOGO+F9"));
    EXPECT_EQ(portal.Closed, QStringList({ session }));
    portal.Activate(session, QStringLiteral("show-window"));
    Settle();
    EXPECT_EQ(pressed, 1);
    portal.Activate(portal.Sessions[1], QStringLiteral("show-window"));
    EXPECT_TRUE(Until([&] { return pressed == 2; }));
    EXPECT_EQ(refused, 0);

    // The old session's end is not ours; the desktop ending ours hands the key over, once.
    portal.CloseSession(session);
    Settle();
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(key.Taken());
    portal.CloseSession(portal.Sessions[1]);
    EXPECT_TRUE(Until([&] { return refused == 1; }));
    EXPECT_FALSE(key.Taken());
    // Still only the first session: the client is not expected to call Close on one the desktop
    // has already ended.
    EXPECT_EQ(portal.Closed, QStringList({ session }));
}

// A second Bind before the portal answered the first: the first one's answers are left alone, so
// only the second key is bound, in one session.
TEST(PortalGlobalKey, ABindBeforeTheAnswersReplacesTheEarlierOne)
{
    TPrivateBus bus;
    TFakePortal portal(bus.Connect(), true, TFakePortal::EBind::Grant);
    TPortalGlobalKey key(bus.Connect());
    int refused = 0;
    key.OnRefused = [&] { ++refused; };

    ASSERT_TRUE(key.Bind(Key("Ctrl+Alt+Shift+L")));
    // The test serves no events between the two calls, so the fake's queued answers to the first
    // are still to come.
    ASSERT_TRUE(key.Bind(Key("Meta+F9")));
    ASSERT_TRUE(Until([&] { return key.Taken(); }));
    Settle();
    EXPECT_EQ(portal.Sessions.size(), 1) << portal.Calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(portal.Trigger, QStringLiteral("LOGO+F9"));
    EXPECT_EQ(refused, 0);
}

// Each way the portal fails: the key goes to the other way (the X11 grab in the program), and
// only where that refuses too is it told as not taken.
TEST(PortalGlobalKey, AMissingRefusingOrSilentPortalHandsTheKeyToTheOtherWay)
{
    enum class EPortal { Missing, WithoutShortcuts, Cancels, Silent };
    const struct {
        const char* name;
        EPortal portal;
        bool fallbackTakes;
    } cases[] = {
        { "no portal on the bus", EPortal::Missing, true },
        { "no portal, the grab refuses too", EPortal::Missing, false },
        { "a portal without global shortcuts", EPortal::WithoutShortcuts, true },
        { "the binding cancelled", EPortal::Cancels, true },
        { "no answer to the binding", EPortal::Silent, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPrivateBus bus;
        std::unique_ptr<TFakePortal> portal;
        if (c.portal != EPortal::Missing)
            portal = std::make_unique<TFakePortal>(bus.Connect(), c.portal != EPortal::WithoutShortcuts,
                c.portal == EPortal::Silent ? TFakePortal::EBind::Silent : TFakePortal::EBind::Cancel);
        // Answers come long before the wait for them ends, except where the portal stays silent.
        auto portalKey = std::make_unique<TPortalGlobalKey>(
            bus.Connect(), 30s, c.portal == EPortal::Silent ? 300ms : 30s);
        // Ownership moves into the TGlobalKeyChoice below, so these plain pointers are good only
        // while `key` lives.
        TPortalGlobalKey* asked = portalKey.get();
        auto fallback = std::make_unique<TFakeGlobalKey>(c.fallbackTakes);
        TFakeGlobalKey* grab = fallback.get();
        TGlobalKeyChoice key(std::move(portalKey), std::move(fallback));
        int refused = 0;
        key.OnRefused = [&] { ++refused; };

        // True even in the rows where both ways refuse, because the refusal comes later through
        // OnRefused.
        EXPECT_TRUE(key.Bind(Key("Ctrl+Alt+Shift+L")));
        // An empty sequence as the last entry does not count as a hand-over. Until gives up after
        // 5 s, well short of the 30 s waits, so in the rows that are not silent the hand-over must
        // come from the portal's failure and not from a timeout; the silent row has 300 ms and
        // fits.
        ASSERT_TRUE(Until([&] { return !grab->Binds.empty() && !grab->Binds.back().isEmpty(); }));
        EXPECT_EQ(grab->Binds.back(), Key("Ctrl+Alt+Shift+L"));
        EXPECT_FALSE(asked->Taken());
        Settle();
        // With a fallback that takes the key nothing is reported; with one that refuses, exactly
        // one refusal is, even after the extra time to settle.
        EXPECT_EQ(refused, c.fallbackTakes ? 0 : 1);
        // Shows that the cancelled and silent rows failed at the binding itself and not at an
        // earlier step.
        if (portal && c.portal != EPortal::WithoutShortcuts) {
            EXPECT_TRUE(portal->Calls.contains(QStringLiteral("BindShortcuts")));
        }
    }
}
