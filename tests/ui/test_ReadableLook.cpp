/*
 * Collects the texts that a window's visible controls show, then checks each one's contrast and
 * width. Palettes supplies the colour cases, and the second test makes each one the application's
 * palette before it builds the to-do window and the About box. TextsOf flattens a widget tree into
 * records of text, colours, font and room, and ExpectReadable judges those records without knowing
 * the control they came from. The application palette is shared state, so the fixture puts the
 * standard one back.
 */
#include "AboutForm.h"
#include "DesktopLook.h"
#include "TodoWindowFixture.h"
#include "WcagLeastContrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>

// Every text of the window and the About box against its background, measured by the WCAG
// contrast ratio, on the light palette and on a dark and a high-contrast one as desktops give
// them; and no text wider than its control.

namespace {
QPalette Palette(QColor window, QColor text, QColor base, QColor highlight)
{
    // This constructor derives every role from one colour; the loop then overrides the active and
    // inactive groups, so the disabled group keeps the derived colours.
    QPalette p(window);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, base);
    }
    return p;
}

struct TPaletteCase {
    const char* Name;
    QPalette Colours;
};

std::vector<TPaletteCase> Palettes()
{
    return {
        { "light", QApplication::style()->standardPalette() },
        { "dark",
            Palette(
                QColor(0x20, 0x20, 0x20), QColor(0xee, 0xee, 0xee), Qt::black, QColor(0x30, 0x8c, 0xc6)) },
        { "high contrast", Palette(Qt::black, Qt::white, Qt::black, Qt::yellow) },
    };
}

// The text a control shows, its colours by the roles its style paints with, and the room it
// gives the text.
struct TText {
    QString Text;
    QColor Fore;
    QColor Back;
    QFont Font;
    // In pixels, the unit QFontMetrics measures the text in.
    int Room;
};

std::vector<std::pair<QWidget*, TText>> TextsOf(QWidget& top)
{
    std::vector<std::pair<QWidget*, TText>> texts;
    for (QWidget* w : top.findChildren<QWidget*>()) {
        // Asks whether the control would show if top did, so deliberately hidden controls drop out
        // whether or not top itself is on screen.
        if (!w->isVisibleTo(&top))
            continue;
        const QPalette& p = w->palette();
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            texts.push_back({ w,
                { label->text(), p.color(QPalette::WindowText), p.color(QPalette::Window), label->font(),
                    label->contentsRect().width() } });
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The style's margin is no room for text: a button 80 pixels wide with a margin of 6
            // leaves 74.
            const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
            texts.push_back({ w,
                { button->text(), p.color(QPalette::ButtonText), p.color(QPalette::Button), button->font(),
                    button->width() - margin } });
        } else if (auto* date = dynamic_cast<TDatePicker*>(w)) {
            // The inner line edit is narrower than the whole picker, so its width less 4 pixels is
            // the limit; the full width serves if there is none.
            QLineEdit* edit = date->findChild<QLineEdit*>();
            texts.push_back({ w,
                { date->text(), p.color(QPalette::Text), p.color(QPalette::Base), date->font(),
                    edit ? edit->width() - 4 : date->width() } });
        } else if (auto* list = qobject_cast<TTodoListBox*>(w)) {
            // One record per row, so an empty list adds none. The room of 1 << 20, or 1048576
            // pixels, in effect leaves rows out of the width check and judges their contrast
            // alone.
            for (int row = 0; row < list->count(); ++row)
                texts.push_back({ w,
                    { list->RowText(row), p.color(QPalette::Text), p.color(QPalette::Base), list->font(),
                        1 << 20 } });
        }
    }
    return texts;
}
} // namespace

class ReadableLook : public TodoWindowTest {
protected:
    // Runs even when a test stops at a fatal assertion, so a dark palette does not leak into the
    // next test.
    ~ReadableLook() override { QApplication::setPalette(QApplication::style()->standardPalette()); }

    static void ExpectReadable(QWidget& top)
    {
        const auto texts = TextsOf(top);
        // Keeps the loop below from passing merely because the walk found next to nothing.
        EXPECT_GE(texts.size(), 4u);
        for (const auto& [widget, t] : texts) {
            SCOPED_TRACE(widget->metaObject()->className() + (": " + t.Text.toStdString()));
            EXPECT_GE(TDesktopLook::ContrastRatio(t.Fore, t.Back), WcagLeastContrast(t.Font))
                << t.Fore.name().toStdString() << " on " << t.Back.name().toStdString();
            EXPECT_LE(QFontMetrics(t.Font).horizontalAdvance(t.Text), t.Room) << "clipped";
        }
    }
};

// The ends of the scale follow from the formula: white on black is (1 + 0.05) / (0 + 0.05) = 21,
// and a colour on itself is 1.
TEST_F(ReadableLook, ContrastRatioIsWcags)
{
    EXPECT_DOUBLE_EQ(TDesktopLook::ContrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(TDesktopLook::ContrastRatio(Qt::red, Qt::red), 1.0);
    EXPECT_NEAR(TDesktopLook::ContrastRatio(QColor(0, 0, 128), Qt::white), 16.0, 0.1);
    EXPECT_NEAR(TDesktopLook::ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

TEST_F(ReadableLook, EveryTextStandsOutFromItsBackgroundAndFits)
{
    for (const TPaletteCase& c : Palettes()) {
        SCOPED_TRACE(c.Name);
        QApplication::setPalette(c.Colours);
        std::filesystem::remove(ListPath);
        TfrmTodo& form
            = Make(ListFile({ { "Call Anna", "3/14/24", "", "" }, { "Pay rent", "3/14/24", "", "x" } }));
        ExpectReadable(form);
        // Compared as std::string because == on two char pointers would compare addresses.
        if (std::string(c.Name) == "light") {
            // The designed colours stay where they can be read.
            EXPECT_EQ(form.datetime->palette().color(QPalette::Text), QColor(0, 0, 128));
        }
        TAboutBox box;
        box.show();
        ExpectReadable(box);
        if (std::string(c.Name) == "light") {
            EXPECT_EQ(box.Copyright->palette().color(QPalette::WindowText), QColor(Qt::black));
            EXPECT_EQ(box.SKUName->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
    }
}
