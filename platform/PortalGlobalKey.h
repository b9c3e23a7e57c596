#pragma once

#include "GlobalKey.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class QDBusMessage;
class QDBusPendingCallWatcher;

// The desktop-wide key through the desktop's GlobalShortcuts portal, which also works on
// Wayland, where no client may grab a key. Every step is asynchronous and bounded: Bind only
// asks, and a portal that is missing, refuses or does not answer in time makes OnRefused come.
// The desktop may ask the user to confirm or change the key.
class TPortalGlobalKey : public QObject, public IGlobalKey {
    Q_OBJECT
public:
    // How long the portal has for each answer, and for the binding, where the desktop may show
    // the user a dialog first.
    static constexpr std::chrono::milliseconds kAnswerWait { 5000 };
    static constexpr std::chrono::milliseconds kConfirmWait { 120000 };

    explicit TPortalGlobalKey(QDBusConnection bus, std::chrono::milliseconds answerWait = kAnswerWait,
        std::chrono::milliseconds confirmWait = kConfirmWait);
    ~TPortalGlobalKey() override;
    TPortalGlobalKey(const TPortalGlobalKey&) = delete;
    TPortalGlobalKey& operator=(const TPortalGlobalKey&) = delete;

    bool Bind(const QKeySequence& key) override;

    // True once the portal answered that the key is bound.
    bool Taken() const { return FStep == EStep::Bound; }

private slots:
    void requestAnswered(const QDBusMessage& message);
    void shortcutActivated(const QDBusMessage& message);
    void sessionClosed();

private:
    enum class EStep { Idle, AskingVersion, CreatingSession, Binding, Bound };

    void createSession();
    void bindShortcuts();
    // Listens for the answer to a request before it is made, on the path the portal will use
    // (or the one given), and gives the token that names that path.
    QString watchRequest(const QString& path = {});
    void unwatchRequest();
    // Calls the portal; the reply is handled only if no Bind or refusal came in between.
    void callPortal(const QDBusMessage& call, std::chrono::milliseconds wait,
        std::function<void(QDBusPendingCallWatcher*)> onReply);
    // Makes a request, whose answer comes as the Response signal within the wait.
    void callRequest(const QDBusMessage& call, std::chrono::milliseconds wait);
    void refuse();
    void reset();
    void forgetSession();
    QString nextToken();

    QDBusConnection FBus;
    std::chrono::milliseconds FAnswerWait;
    std::chrono::milliseconds FConfirmWait;
    EStep FStep = EStep::Idle;
    QString FTrigger;
    QString FRequestPath;
    QString FSession;
    unsigned FTokens = 0;
    // Counts the Binds, so that an answer to an earlier one is left alone.
    unsigned FAttempt = 0;
    QTimer FWait;
};
