#include "AboutForm.h"
#include "QtTodoDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Notes whether a window was blocked by a modal box.
class BlockWatch : public QObject {
public:
    explicit BlockWatch(QWidget& window) { window.installEventFilter(this); }
    bool Blocked = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            Blocked = true;
        return false;
    }
};

// Every box or dialog of ours blocks the window it opens over, and not the tray icon's own
// window, whose clicks and menu must keep working while the box is open.
TEST(WindowModal, OurBoxesBlockTheirWindowButNeverTheTray)
{
    TQtTodoDialogs dialogs;
    struct Case {
        const char* name;
        std::function<void(QWidget*)> open;
    };
    const Case cases[] = {
        { "About box", [](QWidget* parent) { ShowAboutBox(parent); } },
        { "message box", [&](QWidget* parent) { dialogs.ShowMessage(parent, QStringLiteral("text")); } },
        { "input box",
            [&](QWidget* parent) {
                QString value;
                dialogs.InputQuery(parent, QStringLiteral("Rewrite"), QStringLiteral("Subject"), value);
            } },
        { "file dialog",
            [&](QWidget* parent) {
                QString name;
                dialogs.ExecuteFileDialog(parent, TFileDialogKind::Open, QStringLiteral("All|*.*"), name);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.show();
        QWidget trayIcon;
        trayIcon.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        trayIcon.show();
        BlockWatch windowWatch(window);
        BlockWatch trayWatch(trayIcon);

        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            opened = dialog != nullptr;
            if (dialog)
                dialog->reject();
        });
        // A fault must not hang the run.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->done(-1);
        });
        rescue.start(5000);
        c.open(&window);
        rescue.stop();

        EXPECT_TRUE(opened) << "no modal box opened";
        EXPECT_TRUE(windowWatch.Blocked) << "the window under the box stayed usable";
        EXPECT_FALSE(trayWatch.Blocked) << "the box blocked the tray icon's window";
    }
}

} // namespace
