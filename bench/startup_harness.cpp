// Built together with the program's own entry point (app/main.cpp), so that it starts exactly
// as listamo does; it only ends the process at the moment the to-do window is first shown, for
// timing the start-up from outside (scripts/bench).

#include "todo.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>

namespace {

class TShownWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TfrmTodo*>(watched))
            std::_Exit(0);
        return false;
    }
};

// Runs as the application object is made, before any window exists.
void watchForTheTodoWindow()
{
    qApp->installEventFilter(new TShownWatcher(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheTodoWindow)
