/*
 * Builds the real about box on made-up system facts and checks its layout, fonts, input handling,
 * accessibility and lifetime. The fixture swaps the process-wide AboutServices() for lambdas over
 * its own members, so a test sets memory_ before it makes the box and reads opened_ and errors_
 * after acting on it. A test that enters the modal loop must queue its action on a timer first,
 * because the call does not return until the box closes. Each such run has a second timer that
 * ends the box with -1, so a box that ignores its input fails the test and does not hang it.
 */
#include "AboutForm.h"
#include "AboutSettings.h"
#include "AccessibleFactory.h"
#include "Guard.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every test sees the same made-up system and a desktop that only records what it is asked to open.
class AboutBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the replacement: the new lambdas capture this fixture and must not stay
        // installed once it is destroyed.
        saved_ = AboutServices();
        AboutServices() = {
            [] {
                // OsText turns these values into "Linux 6.1", the text the layout test expects in
                // the OS label.
                return TOsVersionInfo { kPlatformOther, 6, 1, 0, "", "Linux" };
            },
            [this] { return memory_; },
            [] { return QStringLiteral(","); },
            [this](const QUrl& url) {
                // Recorded before the answer is given, so a refused opening counts as an attempt
                // too.
                opened_.push_back(url);
                return openSucceeds_;
            },
        };
        SetErrorBox([this](const std::string& message) { errors_.push_back(message); });
    }
    void TearDown() override
    {
        AboutServices() = saved_;
        // Drops the handler that captured this fixture.
        SetErrorBox(nullptr);
    }

    // Runs the box's modal loop, doing action inside it; gives the result, or -1 when the box
    // was still open after five seconds.
    static int ExecWith(TAboutBox& box, const std::function<void()>& action)
    {
        // The action waits until exec() runs the event loop. With the box as context, both timers
        // are dropped when it is destroyed, so the five-second one cannot fire on a dead box after
        // a quick test.
        QTimer::singleShot(0, &box, action);
        // -1 differs from QDialog's own results, 1 for accepted and 0 for rejected, so a timeout
        // cannot pass for either.
        QTimer::singleShot(5000, &box, [&box] { box.done(-1); });
        return box.exec();
    }

    // Sends the press alone, with no release. Qt offers a key press that the target ignores to its
    // parents, so a key sent to the focused button can still reach the dialog.
    static void Key(QWidget* target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    // Delivers both halves before returning, which is why the events can live on the stack. The
    // release carries NoButton as its held buttons, since by then the button is up.
    static void Click(QWidget* target, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF at(2, 2);
        const QPointF global = target->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }

    TAboutServices saved_;
    // In bytes: 536870912 / 1024 = 524288, shown as "524,288 KB".
    uint64_t memory_ = 536870912;
    bool openSucceeds_ = true;
    std::vector<QUrl> opened_;
    std::vector<std::string> errors_;
};

TEST_F(AboutBoxTest, ShowsItsControlsAsLaidOut)
{
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Listamo..."));
    // Equal minimum and maximum sizes are what keep the box from being resized.
    EXPECT_EQ(box.minimumSize(), QSize(259, 174));
    EXPECT_EQ(box.maximumSize(), QSize(259, 174));
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags
        & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(box.palette().color(QPalette::Window), box.palette().color(QPalette::Button));

    struct Text {
        const char* name;
        QLabel* label;
        QString text;
        QPoint topLeft;
    };
    const Text texts[] = {
        { "SKUName", box.SKUName, "Listamo", { 48, 9 } },
        { "Copyright", box.Copyright, AboutSettings::kCopyrightNotice, { 40, 49 } },
        { "Label2", box.Label2, AboutSettings::kWebAddressShown, { 64, 64 } },
        { "OS", box.OS, "Linux 6.1", { 6, 103 } },
        { "Label3", box.Label3, "Memory Available to Linux:", { 6, 120 } },
    };
    for (const auto& t : texts) {
        EXPECT_EQ(t.label->text(), t.text) << t.name;
        EXPECT_EQ(t.label->pos(), t.topLeft) << t.name;
        // Each label sizes itself to its text.
        EXPECT_EQ(t.label->size(), t.label->sizeHint()) << t.name;
    }

    // The memory figure is right-aligned on x = 225, whatever its length.
    EXPECT_EQ(box.PhysMem->text(), QStringLiteral("524,288 KB"));
    // QRect::right() is the last column inside the rectangle, x + width - 1, so one is added to
    // get the edge itself.
    EXPECT_EQ(box.PhysMem->geometry().right() + 1, 225);
    EXPECT_EQ(box.PhysMem->y(), 121);
    EXPECT_EQ(box.PhysMem->size(), box.PhysMem->sizeHint());
    EXPECT_TRUE(box.PhysMem->alignment() & Qt::AlignRight);

    // The version label sits under the maker's lines, clear of the address and above the line.
    EXPECT_EQ(box.Label1->text(), QStringLiteral("Version " LISTAMO_VERSION));
    EXPECT_GT(box.Label1->y(), box.Copyright->geometry().bottom());
    EXPECT_FALSE(box.Label1->geometry().intersects(box.Label2->geometry()));
    EXPECT_LE(box.Label1->geometry().bottom(), box.Bevel1->y());

    EXPECT_EQ(box.Bevel1->geometry(), QRect(6, 94, 251, 2));
    EXPECT_EQ(box.Bevel1->frameShape(), QFrame::HLine);
    EXPECT_EQ(box.Bevel1->frameShadow(), QFrame::Sunken);

    EXPECT_EQ(box.OKButton->geometry(), QRect(176, 143, 75, 25));
    EXPECT_EQ(box.OKButton->text(), QStringLiteral("OK"));
    EXPECT_TRUE(box.OKButton->isDefault());
    // focusWidget() names the child that will have the focus once the window is active, so the box
    // need not be shown here.
    EXPECT_EQ(box.focusWidget(), box.OKButton);
}

TEST_F(AboutBoxTest, AWideMemoryFigureStaysClearOfItsCaption)
{
    // The figure may grow to the right past 225 when it would otherwise run into the caption, but
    // must end 6 pixels short of the box's edge, at 259 - 6 = 253. The 64-bit type matters for the
    // shift: 16 << 30 is 17179869184, which gives "16,777,216 KB".
    for (const uint64_t gib : { 16, 64, 1024 }) {
        memory_ = gib << 30;
        TAboutBox box;
        const QRect figure = box.PhysMem->geometry();
        EXPECT_EQ(figure.size(), box.PhysMem->sizeHint()) << gib << " GiB";
        EXPECT_FALSE(figure.intersects(box.Label3->geometry())) << gib << " GiB: " << figure.x();
        EXPECT_GE(figure.right() + 1, 225) << gib << " GiB";
        EXPECT_LE(figure.right() + 1, box.width() - 6) << gib << " GiB";
    }
}

TEST_F(AboutBoxTest, FontsAndColours)
{
    TAboutBox box;
    struct Look {
        const char* name;
        QWidget* widget;
        QString family;
        int points;
        bool bold, underline;
        // Empty where the test makes no demand on the text colour.
        std::optional<QColor> colour;
    };
    const Look looks[] = {
        { "SKUName", box.SKUName, "Verdana", 14, true, false, QColor(Qt::red) },
        { "Copyright", box.Copyright, "Verdana", 8, true, false, QColor(Qt::black) },
        { "Label2", box.Label2, "MS Sans Serif", 10, false, true, QColor(Qt::blue) },
        { "OS", box.OS, "MS Sans Serif", 8, false, false, std::nullopt },
        { "Label1", box.Label1, "MS Sans Serif", 8, false, false, std::nullopt },
        { "PhysMem", box.PhysMem, "MS Sans Serif", 8, false, false, std::nullopt },
        { "OKButton", box.OKButton, "MS Sans Serif", 8, false, false, std::nullopt },
    };
    for (const auto& l : looks) {
        const QFont font = l.widget->font();
        // Stops here on an empty list, since first() below needs an element.
        ASSERT_FALSE(font.families().isEmpty()) << l.name;
        // families() holds the names asked for, not the font found for them, so the check does not
        // depend on which fonts are installed.
        EXPECT_EQ(font.families().first(), l.family) << l.name;
        EXPECT_EQ(font.pointSize(), l.points) << l.name;
        EXPECT_EQ(font.bold(), l.bold) << l.name;
        EXPECT_EQ(font.underline(), l.underline) << l.name;
        if (l.colour) {
            EXPECT_EQ(l.widget->palette().color(QPalette::WindowText), *l.colour) << l.name;
        }
    }
}

TEST_F(AboutBoxTest, IsCentredOnTheScreen)
{
    TAboutBox box;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Integer centres round down, so one pixel of difference in one direction is allowed.
    EXPECT_LE((box.geometry().center() - screen.center()).manhattanLength(), 1);
}

TEST_F(AboutBoxTest, EnterAndEscPressOk)
{
    for (const int key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
        TAboutBox box;
        const int result = ExecWith(box, [&box, key] { Key(box.focusWidget(), key); });
        // Esc must give 1 as well, where QDialog's own handling of it would reject with 0.
        EXPECT_EQ(result, 1) << "key " << std::hex << key;
        EXPECT_FALSE(box.isVisible());
    }
    TAboutBox box;
    const int result = ExecWith(box, [&box] { box.close(); });
    // Any result but the timeout's -1 will do here, as only the closing itself is checked.
    EXPECT_NE(result, -1) << "the title bar's close did not end the box";
}

TEST_F(AboutBoxTest, AddressClickOpensTheConfiguredAddress)
{
    TAboutBox box;
    // Whatever the label reads, the address opened is the setting.
    box.Label2->setText(QStringLiteral("https://elsewhere.example/"));
    box.show();
    Click(box.Label2);
    // No events are processed since the click, so the address has to be opened while the click is
    // being delivered.
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl(QString::fromUtf8(AboutSettings::kWebAddressOpened)));
    EXPECT_EQ(opened_[0].scheme(), QStringLiteral("https"));

    // The other labels and the right button do nothing.
    Click(box.Copyright);
    Click(box.Label2, Qt::RightButton);
    EXPECT_EQ(opened_.size(), 1u);

    // A desktop that cannot open it changes nothing: no message, the box stays.
    openSucceeds_ = false;
    Click(box.Label2);
    EXPECT_EQ(opened_.size(), 2u);
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(box.isVisible());
}

// Without a mouse: Tab from OK reaches the address, and Enter or Space opens it the way a click
// does, leaving the box open; a screen reader finds it as a link whose Press opens it too.
TEST_F(AboutBoxTest, AddressIsALinkTheKeyboardReachesAndOpens)
{
    InstallAccessibleFactory();
    TAboutBox box;
    box.show();
    // Keyboard focus belongs to the active window, so the focus checks and the Tab below wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    ASSERT_EQ(box.focusWidget(), box.OKButton);
    QTest::keyClick(box.OKButton, Qt::Key_Tab);
    ASSERT_EQ(box.focusWidget(), box.Label2);

    const QUrl address(QString::fromUtf8(AboutSettings::kWebAddressOpened));
    QTest::keyClick(box.Label2, Qt::Key_Return);
    QTest::keyClick(box.Label2, Qt::Key_Space);
    // Comparing the whole list also catches a key that opens the address twice.
    EXPECT_EQ(opened_, (std::vector<QUrl> { address, address }));
    EXPECT_TRUE(box.isVisible()) << "Enter pressed OK as well";

    // Qt owns the interface it returns, so the test does not delete it.
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(box.Label2);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QString::fromUtf8(AboutSettings::kWebAddressShown));
    EXPECT_TRUE(link->state().focusable);
    ASSERT_NE(link->actionInterface(), nullptr);
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Lets anything the action posted run before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(opened_.size(), 3u);
    EXPECT_TRUE(errors_.empty());
}

// The box's description holds every text it shows, in reading order (top to bottom, then left
// to right), so a screen reader reads them all when the box opens, and not only the focused OK.
TEST_F(AboutBoxTest, DescriptionReadsEveryTextInOrder)
{
    TAboutBox box;
    std::vector<QLabel*> labels;
    for (QLabel* label : box.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            labels.push_back(label);
    // The five labels placed by the layout test, plus Label1 and PhysMem. A new label with text
    // changes this count.
    ASSERT_EQ(labels.size(), 7u);
    // Centres are compared in bands of 8 pixels, so that labels a pixel apart count as one row and
    // x decides. Label3 at y = 120 and PhysMem at y = 121, if both are 13 high, have centres 126
    // and 127, and both divide to 15.
    std::sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) {
        return std::pair(a->geometry().center().y() / 8, a->x())
            < std::pair(b->geometry().center().y() / 8, b->x());
    });
    const QString description = box.accessibleDescription();
    qsizetype at = 0;
    for (const QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        // Searching on from the end of the previous text is what proves the order. A text that is
        // missing or comes too early gives -1, which is below at.
        const qsizetype found = description.indexOf(label->text(), at);
        ASSERT_GE(found, at) << "in: " << description.toStdString();
        at = found + label->text().size();
    }
    EXPECT_TRUE(description.contains(QStringLiteral("524,288 KB")));
}

TEST_F(AboutBoxTest, ShowAboutBoxMakesAFreshBoxEachTimeAndFreesIt)
{
    // Closes any box still open after five seconds, so a fault cannot hang the run.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<TAboutBox*>(w))
                box->done(-1);
    });

    // Two sizes show that the box is built anew: one kept from the first round would still read
    // "524,288 KB", not 8589934592 / 1024 = "8,388,608 KB".
    for (const uint64_t memory : { uint64_t { 536870912 }, uint64_t { 8 } << 30 }) {
        memory_ = memory;
        // Becomes null by itself when the box is deleted.
        QPointer<TAboutBox> shown;
        bool modal = false;
        QString memoryText;
        // Queued before ShowAboutBox(), which blocks; everything needed is read before the click,
        // as that ends the box.
        QTimer::singleShot(0, [&] {
            shown = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            modal = shown->isModal();
            memoryText = shown->PhysMem->text();
            shown->OKButton->click();
        });
        rescue.start(5000);
        ShowAboutBox();
        rescue.stop();
        EXPECT_TRUE(modal);
        EXPECT_EQ(
            memoryText, memory == 536870912 ? QStringLiteral("524,288 KB") : QStringLiteral("8,388,608 KB"));
        // The pointer would also be null had no box been found, a case the modal check above rules
        // out.
        EXPECT_TRUE(shown.isNull()) << "the box outlived its showing";
    }
}

} // namespace
