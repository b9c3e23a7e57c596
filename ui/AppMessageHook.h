#pragma once

#include <QObject>
#include <functional>

// The application-wide hook: sees every event the application dispatches, queued ones as they
// are taken from the queue, before their receiver does. There is one hook at a time;
// installing one replaces the one before. The handler cannot stop an event.
class TAppMessageHook : public QObject {
public:
    using THandler = std::function<void(QEvent& event)>;

    explicit TAppMessageHook(THandler handler, QObject* parent = nullptr);
    ~TAppMessageHook() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THandler FHandler;
};
