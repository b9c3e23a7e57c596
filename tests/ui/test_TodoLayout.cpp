/*
 * Checks the window's measures and looks against fixed numbers: size, position and flags, where
 * each control sits and how it follows a resize, the limits of the splitter and the toolbar, the
 * editor's menu, and the date format. The tests get their window from the fixture's Make, save the
 * first, which builds its own. The last test changes the application's font, which all widgets of
 * the process share, so it makes a new window for each font and drops that window before the font
 * is put back.
 */
#include "AboutForm.h"
#include "TodoWindowFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSpinBox>

namespace {
// The control's rectangle in the window's coordinates, where geometry() would give it relative to
// the direct parent. Qt requires window to be an ancestor of control.
QRect InWindow(const QWidget* control, const QWidget* window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// Where a button draws its text.
QRect ButtonTextArea(const QPushButton* button)
{
    // initFrom copies the button's state, rectangle and font metrics but not its text, which is
    // set apart. The style then answers with the area inside its own frame and margins.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// Whether a text in a font fits an area, by the font's own measure.
bool Fits(const QFont& font, const QString& text, const QRect& area)
{
    // The text is measured as one line, and an exact fit counts as fitting.
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text) <= area.width() && metrics.height() <= area.height();
}

// The desktop's font for one test, put back after it.
class TDesktopFont {
public:
    // The old font is saved in the initializer, before the body replaces it.
    explicit TDesktopFont(const QFont& font)
        : FSaved(QApplication::font())
    {
        QApplication::setFont(font);
    }
    // As a destructor this also runs when a failed ASSERT leaves the test early, so later tests
    // don't inherit the larger font.
    ~TDesktopFont() { QApplication::setFont(FSaved); }

private:
    QFont FSaved;
};
} // namespace

using TodoLayout = TodoWindowTest;

// The window is constructed directly rather than through Make, so the values checked are those the
// constructor leaves, with nothing having shown or resized it.
TEST_F(TodoLayout, MadeHiddenWithTheDesignedWindow)
{
    TTodoServices services;
    services.Clock = [this] { return Now; };
    services.Stores = FakeStoreFactory(Settings);
    services.Dialogs = Dialogs;
    TfrmTodo form(std::move(services));

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Listamo");
    EXPECT_EQ(form.size(), QSize(339, 205));
    EXPECT_EQ(form.pos(), QPoint(472, 392));
    EXPECT_EQ(form.minimumSize(), QSize(339, 175));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Fails if either of the two buttons is present, since the mask holds both bits.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // QFont::family() gives the family asked for, not the one found, so this holds on a machine
    // without that font.
    EXPECT_EQ(form.font().family(), "MS Sans Serif");
    EXPECT_EQ(form.font().pointSize(), 8);
    for (const QWidget* w : { static_cast<QWidget*>(form.todobox), static_cast<QWidget*>(form.itemtext) }) {
        EXPECT_EQ(w->font().family(), "Courier New");
        EXPECT_EQ(w->font().pointSize(), 9);
    }
}

// Extra width goes to the header, panel, list and editor, while the date controls keep their size
// and move right. Extra height goes to the editor alone. At 500 by 320 the list is 220 + 161 = 381
// wide and the picker starts at 224 + 161 = 385.
TEST_F(TodoLayout, ControlsSitWhereDesignedAndFollowTheirAnchorsOnResize)
{
    TfrmTodo& form = Make();
    struct TCase {
        QSize Client;
        int Dx; // the change of width
        int Dy; // the change of height
    };
    for (const TCase& c : { TCase { QSize(339, 205), 0, 0 }, TCase { QSize(500, 320), 161, 115 } }) {
        SCOPED_TRACE(c.Client.width());
        form.resize(c.Client);
        QApplication::processEvents();
        EXPECT_EQ(InWindow(form.header, &form), QRect(0, 0, 339 + c.Dx, 25));
        EXPECT_EQ(InWindow(form.panel, &form), QRect(0, 25, 339 + c.Dx, 96));
        // The editor starts at 126: 25 for the header, 96 for the panel and 5 for the splitter's
        // handle. Its 79 then fill the window's 205.
        EXPECT_EQ(InWindow(form.itemtext, &form), QRect(0, 126, 339 + c.Dx, 79 + c.Dy));
        EXPECT_EQ(form.todobox->geometry(), QRect(0, -1, 220 + c.Dx, 97));
        EXPECT_EQ(form.lblDate->geometry(), QRect(228 + c.Dx, 0, 107, 13));
        EXPECT_EQ(form.datetime->geometry(), QRect(224 + c.Dx, 16, 112, 21));
        EXPECT_EQ(form.butsooner->geometry(), QRect(224 + c.Dx, 70, 53, 25));
        EXPECT_EQ(form.butlater->geometry(), QRect(280 + c.Dx, 70, 53, 25));
    }

    // A size below the minimum is raised to it in both directions.
    form.resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(339, 175));
}

TEST_F(TodoLayout, SplitterKeepsThePanelAtLeast96AndTheEditorAtLeast20)
{
    TfrmTodo& form = Make();
    // The two sizes add up to the 175 left of the window's 205 after the header's 25 and the
    // handle's 5. The panel's 10 is raised to 96 at the editor's cost.
    form.splitter->setSizes({ 10, 165 });
    QApplication::processEvents();
    EXPECT_EQ(form.panel->height(), 96);

    // Here the editor's 5 is raised to 20, and the panel gets the remaining 155.
    form.splitter->setSizes({ 170, 5 });
    QApplication::processEvents();
    EXPECT_EQ(form.itemtext->height(), 20);
    EXPECT_EQ(form.panel->height(), 205 - 25 - 5 - 20);
    EXPECT_EQ(form.todobox->height(), 97); // the list does not grow with the panel
}

TEST_F(TodoLayout, HeaderSectionsOnlySearchWidensAndNoneMoves)
{
    TfrmTodo& form = Make();
    QHeaderView& header = *form.header;
    const char* texts[] = { "Add", "Delete", "Save", "Load", "Search", "About" };
    const int widths[] = { 25, 25, 70, 70, 80, 70 };
    ASSERT_EQ(header.count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(header.model()->headerData(i, Qt::Horizontal).toString(), texts[i]);
        EXPECT_EQ(header.sectionSize(i), widths[i]);
        // Fixed stops the user from dragging a section's edge; Interactive allows it, for section
        // 4 alone.
        EXPECT_EQ(header.sectionResizeMode(i), i == 4 ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
    EXPECT_FALSE(header.sectionsMovable());

    // Widths set by code are held between 80 and 10000: 30 becomes 80, 20000 becomes 10000, and
    // 300 stays.
    header.resizeSection(4, 30);
    EXPECT_EQ(header.sectionSize(4), 80);
    header.resizeSection(4, 20000);
    EXPECT_EQ(header.sectionSize(4), 10000);
    header.resizeSection(4, 300);
    EXPECT_EQ(header.sectionSize(4), 300);
}

TEST_F(TodoLayout, EditorAndItsMenu)
{
    TfrmTodo& form = Make();
    EXPECT_EQ(form.itemtext->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.itemtext->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.itemtext->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // With this off, Tab types a tab into the text instead of leaving the editor.
    EXPECT_FALSE(form.itemtext->tabChangesFocus());

    const QList<QAction*> items = form.popContext->actions();
    // An ASSERT, because the loop below indexes four items and must not run past a shorter list.
    ASSERT_EQ(items.size(), 4);
    const char* captions[] = { "Cu&t", "&Copy", "&Paste", "&Delete" };
    const char* keys[] = { "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+Del" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->text(), captions[i]);
        // PortableText keeps the key names independent of the platform and its language.
        EXPECT_EQ(items[i]->shortcut().toString(QKeySequence::PortableText), keys[i]);
    }
}

TEST_F(TodoLayout, PickerShowsTheShortDateFormat)
{
    struct TCase {
        TDateFormat Format;
        const char* Qt;
    };
    // Months turn into capital M, as Qt reads a small m as minutes. Each slash becomes the
    // separator, and literal text is quoted in one run: with a dot, the slash and space in "yyyy/
    // mm/ dd/" give '. ' between the parts.
    for (const TCase& c :
        { TCase { { "m/d/yy", '/' }, "M'/'d'/'yy" }, TCase { { "dd/mm/yyyy", '.' }, "dd'.'MM'.'yyyy" },
            TCase { { "yyyy/ mm/ dd/", '.' }, "yyyy'. 'MM'. 'dd'.'" } })
        EXPECT_EQ(TDatePicker::QtDisplayFormat(c.Format), c.Qt) << c.Format.ShortDateFormat;

    TfrmTodo& form = Make();
    EXPECT_EQ(form.datetime->text(), "3/14/24");
}

TEST_F(TodoLayout, EveryTextFitsItsControlAtTheDesktopsFontAndAtALargerOne)
{
    for (const double points : { QApplication::font().pointSizeF(), 18.0 }) {
        SCOPED_TRACE(points);
        QFont desktop = QApplication::font();
        desktop.setPointSizeF(points);
        const TDesktopFont font(desktop);
        TfrmTodo& form = Make(ListFile({ { "Call Anna", "3/14/24", "", "" },
            { "Pay rent", "3/14/24", "", "x" }, { "Walk", "3/14/24", "", "" } }));
        // Above 9 points the fonts must grow with the desktop's: at 18 the window's is at least 8
        // * 18 / 9 = 16 and the list's at least 18.
        if (points > 9) {
            EXPECT_GE(form.font().pointSizeF(), 8 * points / 9);
            EXPECT_GE(form.todobox->font().pointSizeF(), points);
        }

        for (const QPushButton* button : { form.butsooner, form.butlater })
            EXPECT_TRUE(Fits(button->font(), button->text(), ButtonTextArea(button)))
                << button->text().toStdString();
        EXPECT_TRUE(Fits(form.lblDate->font(), form.lblDate->text(), form.lblDate->contentsRect()));
        // Asks the style for the edit field alone, so that the room taken by the picker's buttons
        // isn't counted as room for the date.
        QStyleOptionSpinBox spin;
        spin.initFrom(form.datetime);
        spin.subControls = QStyle::SC_SpinBoxEditField;
        const QRect field = form.datetime->style()->subControlRect(
            QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxEditField, form.datetime);
        EXPECT_TRUE(Fits(form.datetime->font(), form.datetime->text(), field))
            << form.datetime->text().toStdString();
        // The text sections of the toolbar: the image, then the text.
        const QHeaderView& header = *form.header;
        const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        // Starts at 2 because Add and Delete, the two narrow sections, are not measured for text.
        for (int i = 2; i < header.count(); ++i) {
            const QString text = header.model()->headerData(i, Qt::Horizontal).toString();
            // The text gets what is left after 16 for the image and three margins: with a margin
            // of 4, a section of 70 leaves 70 - 16 - 12 = 42.
            EXPECT_TRUE(Fits(
                header.font(), text, QRect(0, 0, header.sectionSize(i) - 16 - 3 * margin, header.height())))
                << text.toStdString();
        }

        // Rows as tall as their text and their check box, each below the one before.
        ASSERT_EQ(form.todobox->count(), 3);
        const int indicator
            = form.todobox->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, form.todobox);
        // QRect::bottom() is the last pixel row inside the rectangle, so rows that touch without
        // overlapping still pass the strict comparison.
        for (int row = 0; row < 3; ++row) {
            const QRect at = form.todobox->visualItemRect(form.todobox->item(row));
            EXPECT_TRUE(Fits(form.todobox->font(), QStringLiteral("Call"), at)) << row;
            EXPECT_LE(indicator, at.height());
            if (row > 0)
                EXPECT_GT(at.top(), form.todobox->visualItemRect(form.todobox->item(row - 1)).bottom());
        }

        {
            // The inner block destroys the box before Form.reset() below destroys the window: a
            // parent deletes its remaining children, which must not happen to an object on the
            // stack.
            TAboutBox about(&form);
            const QList<QLabel*> labels = about.findChildren<QLabel*>();
            ASSERT_EQ(labels.size(), 7);
            EXPECT_TRUE(Fits(about.OKButton->font(), about.OKButton->text(), ButtonTextArea(about.OKButton)));
            for (const QLabel* label : labels) {
                SCOPED_TRACE(label->text().toStdString());
                EXPECT_TRUE(Fits(label->font(), label->text(), label->contentsRect()));
                EXPECT_TRUE(about.rect().contains(label->geometry()));
                EXPECT_FALSE(label->geometry().intersects(about.OKButton->geometry()));
                // Compares every label with each of the others, skipping itself, since a rectangle
                // intersects itself.
                for (const QLabel* other : labels)
                    if (other != label)
                        EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                            << other->text().toStdString();
            }
        }
        // The window goes while the test's font is still set; font is restored only at the end of
        // this pass, and the next pass builds its window under its own font.
        Form.reset();
    }
}
