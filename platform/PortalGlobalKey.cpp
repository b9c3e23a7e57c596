/*
 * Takes one desktop-wide shortcut by a chain of asynchronous D-Bus calls to the desktop portal.
 * Bind reads the portal's version, createSession asks for a session and bindShortcuts puts the key
 * in it; the last two get their real answer in requestAnswered, as a Response signal on the path
 * in FRequestPath, which moves the chain on by FStep. Once bound, shortcutActivated passes key
 * presses to OnPressed. A failed call, a refusal, the FWait timeout or a closed session ends in
 * refuse, which resets everything and calls OnRefused.
 */
#include "PortalGlobalKey.h"

#include "ShortcutTrigger.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kShortcutId = QStringLiteral("show-window");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// One shortcut as BindShortcuts takes it: (sa{sv}).
struct TShortcutEntry {
    QString Id;
    QVariantMap Properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const TShortcutEntry& entry)
{
    argument.beginStructure();
    argument << entry.Id << entry.Properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TShortcutEntry& entry)
{
    argument.beginStructure();
    argument >> entry.Id >> entry.Properties;
    argument.endStructure();
    return argument;
}

// Takes a handle sent as an object path or as plain text, so that both forms compare equal as
// strings.
QString objectPath(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}
} // namespace

Q_DECLARE_METATYPE(TShortcutEntry)

TPortalGlobalKey::TPortalGlobalKey(
    QDBusConnection bus, std::chrono::milliseconds answerWait, std::chrono::milliseconds confirmWait)
    : FBus(std::move(bus))
    , FAnswerWait(answerWait)
    , FConfirmWait(confirmWait)
{
    // Qt can marshal the list in bindShortcuts only once both the entry and the list type are
    // registered.
    qDBusRegisterMetaType<TShortcutEntry>();
    qDBusRegisterMetaType<QList<TShortcutEntry>>();
    FWait.setSingleShot(true);
    connect(&FWait, &QTimer::timeout, this, [this] { refuse(); });
    // Only the portal's own signals come here: the connection checks the sender.
    if (FBus.isConnected())
        FBus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
            SLOT(shortcutActivated(QDBusMessage)));
}

TPortalGlobalKey::~TPortalGlobalKey()
{
    reset();
}

bool TPortalGlobalKey::Bind(const QKeySequence& key)
{
    // Binding again drops the earlier attempt or closes the session that held the earlier key.
    reset();
    FTrigger = ShortcutTrigger(key);
    // This failure is told by the return value alone, without OnRefused; a failure after true
    // comes through OnRefused.
    if (FTrigger.isEmpty() || !FBus.isConnected())
        return false;
    // A desktop without the portal, or a portal without global shortcuts, answers this at once
    // with an error.
    FStep = EStep::AskingVersion;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kInterface << QStringLiteral("version");
    // Only the success of the read counts; the version number itself is not looked at.
    callPortal(call, FAnswerWait, [this](QDBusPendingCallWatcher* watcher) {
        if (watcher->isError())
            refuse();
        else
            createSession();
    });
    return true;
}

void TPortalGlobalKey::callPortal(const QDBusMessage& call, std::chrono::milliseconds wait,
    std::function<void(QDBusPendingCallWatcher*)> onReply)
{
    // Restarted for each call. For a request it runs on after the method's reply, until
    // requestAnswered stops it or the next step restarts it, so a portal that replies but never
    // sends its Response still times out.
    FWait.start(wait);
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, static_cast<int>(wait.count())), this);
    // The attempt number is captured now: reset raises FAttempt, so a reply that belongs to an
    // abandoned chain finds another number and is dropped.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, attempt = FAttempt, onReply = std::move(onReply)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (attempt == FAttempt)
                onReply(finished);
        });
}

void TPortalGlobalKey::callRequest(const QDBusMessage& call, std::chrono::milliseconds wait)
{
    // By the time of the reply FRequestPath may be empty, or already name the binding request if
    // the session's answer came first, so the path is kept for comparison.
    const QString expected = FRequestPath;
    callPortal(call, wait, [this, expected](QDBusPendingCallWatcher* watcher) {
        // The answer may have come before the reply; then this step is over.
        if (FRequestPath != expected)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            refuse();
            return;
        }
        // A portal older than the predicted paths answers on a path of its own.
        const QString handle = reply.value().path();
        if (handle != FRequestPath) {
            unwatchRequest();
            watchRequest(handle);
        }
    });
}

QString TPortalGlobalKey::nextToken()
{
    // The count is not reset between Binds, so no token repeats: a first Bind uses listamo1 for
    // the session request, listamo2 for the session and listamo3 for the binding request.
    return QStringLiteral("listamo%1").arg(++FTokens);
}

QString TPortalGlobalKey::watchRequest(const QString& path)
{
    QString token;
    FRequestPath = path;
    if (FRequestPath.isEmpty()) {
        token = nextToken();
        // The portal builds the path from the caller's bus name without its colon and with dots as
        // underscores: ":1.42" and listamo1 give
        // "/org/freedesktop/portal/desktop/request/1_42/listamo1".
        QString sender = FBus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        FRequestPath = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    }
    // Subscribed before the call goes out, as the Response may arrive ahead of the method's reply.
    FBus.connect(kService, FRequestPath, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"), this, SLOT(requestAnswered(QDBusMessage)));
    return token;
}

void TPortalGlobalKey::unwatchRequest()
{
    if (FRequestPath.isEmpty())
        return;
    FBus.disconnect(kService, FRequestPath, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"), this, SLOT(requestAnswered(QDBusMessage)));
    FRequestPath.clear();
}

void TPortalGlobalKey::createSession()
{
    FStep = EStep::CreatingSession;
    const QString token = watchRequest();
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    call << QVariantMap { { QStringLiteral("handle_token"), token },
        { QStringLiteral("session_handle_token"), nextToken() } };
    callRequest(call, FAnswerWait);
}

void TPortalGlobalKey::bindShortcuts()
{
    FStep = EStep::Binding;
    const QString token = watchRequest();
    const QList<TShortcutEntry> shortcuts { { kShortcutId,
        { { QStringLiteral("description"), QStringLiteral("Show the Listamo window") },
            { QStringLiteral("preferred_trigger"), FTrigger } } } };
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(FSession)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap { { QStringLiteral("handle_token"), token } };
    // The longer wait leaves the user time to answer a dialog.
    callRequest(call, FConfirmWait);
}

void TPortalGlobalKey::requestAnswered(const QDBusMessage& message)
{
    if (FRequestPath.isEmpty() || message.path() != FRequestPath)
        return;
    // A request answers once. Its path must be cleared before bindShortcuts below sets the next
    // one, or the old subscription would be left behind.
    unwatchRequest();
    const QList<QVariant> arguments = message.arguments();
    // 0 is success; the user's cancel and the portal's other refusals are not.
    if (arguments.size() < 2 || arguments[0].toUInt() != 0) {
        refuse();
        return;
    }
    if (FStep == EStep::CreatingSession) {
        FSession = objectPath(qdbus_cast<QVariantMap>(arguments[1]).value(QStringLiteral("session_handle")));
        if (FSession.isEmpty()) {
            refuse();
            return;
        }
        // The desktop may end the session later (its shortcut settings reset, the portal
        // restarted); the key then goes the other way rather than silently doing nothing.
        FBus.connect(
            kService, FSession, kSessionInterface, QStringLiteral("Closed"), this, SLOT(sessionClosed()));
        bindShortcuts();
    } else if (FStep == EStep::Binding) {
        // Without this the timer would still fire and refuse would undo a key that is already
        // bound.
        FWait.stop();
        FStep = EStep::Bound;
    }
}

void TPortalGlobalKey::shortcutActivated(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    // The signal names the session and the shortcut it is for; one for another session or id, or
    // one that comes before the binding is confirmed, is ignored.
    if (FStep != EStep::Bound || arguments.size() < 2 || objectPath(arguments[0]) != FSession
        || arguments[1].toString() != kShortcutId)
        return;
    if (OnPressed)
        OnPressed();
}

void TPortalGlobalKey::sessionClosed()
{
    // Closed by the portal: nothing is left to close.
    forgetSession();
    refuse();
}

void TPortalGlobalKey::forgetSession()
{
    if (FSession.isEmpty())
        return;
    // The disconnect needs the path, so FSession is cleared after it.
    FBus.disconnect(
        kService, FSession, kSessionInterface, QStringLiteral("Closed"), this, SLOT(sessionClosed()));
    FSession.clear();
}

void TPortalGlobalKey::refuse()
{
    // The state is idle before the handler runs, so a handler may call Bind again without its new
    // attempt being wiped here.
    reset();
    if (OnRefused)
        OnRefused();
}

void TPortalGlobalKey::reset()
{
    ++FAttempt;
    FWait.stop();
    unwatchRequest();
    // Close is sent without waiting for a reply, and before forgetSession clears the path it is
    // addressed to. After sessionClosed the path is already empty and nothing is sent.
    if (!FSession.isEmpty() && FBus.isConnected())
        FBus.send(
            QDBusMessage::createMethodCall(kService, FSession, kSessionInterface, QStringLiteral("Close")));
    forgetSession();
    FStep = EStep::Idle;
}
