#include "DesktopLook.h"
#include "TodoWindowFixture.h"

#include <QApplication>
#include <QImage>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <map>

// The marks the style draws beside the texts, an unticked row's check box and the date field's
// drop-down arrow, grabbed from the real window and measured against their background by the
// contrast WCAG asks of graphics: 3:1 on a white-on-black and a dark palette, and drawn as the
// desktop's style draws them on the light one.

namespace {
// A high-contrast palette as a desktop's colour scheme gives it, every role set: white on
// black, the bevel shades light.
QPalette WhiteOnBlack()
{
    QPalette p;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        { QPalette::WindowText, Qt::white },
        { QPalette::Button, Qt::black },
        { QPalette::Light, Qt::white },
        { QPalette::Midlight, QColor(0xc0, 0xc0, 0xc0) },
        { QPalette::Dark, QColor(0x80, 0x80, 0x80) },
        { QPalette::Mid, QColor(0xa0, 0xa0, 0xa0) },
        { QPalette::Text, Qt::white },
        { QPalette::BrightText, Qt::white },
        { QPalette::ButtonText, Qt::white },
        { QPalette::Base, Qt::black },
        { QPalette::Window, Qt::black },
        { QPalette::Shadow, Qt::white },
        { QPalette::Highlight, Qt::yellow },
        { QPalette::HighlightedText, Qt::black },
        { QPalette::AlternateBase, Qt::black },
    };
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        for (const auto& [role, colour] : roles)
            p.setColor(group, role, colour);
    return p;
}

// The contrast of an area's most standing-out pixel against the area's most common colour,
// its background.
double MarkContrast(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            background = colour;
        }
    double contrast = 1;
    for (const auto& [colour, n] : counts)
        contrast = std::max(contrast, TDesktopLook::ContrastRatio(QColor(colour), QColor(background)));
    return contrast;
}

QImage Grabbed(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect DateArrow(TDatePicker* date)
{
    QStyleOptionComboBox option;
    option.initFrom(date);
    option.editable = true;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    // Within the button's frame.
    return date->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, date)
        .adjusted(3, 3, -3, -3);
}

// A dark palette as Qt derives it from a dark window colour.
QPalette Dark()
{
    QPalette p(QColor(0x20, 0x20, 0x20));
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        p.setColor(group, QPalette::Base, Qt::black);
        p.setColor(group, QPalette::Text, QColor(0xee, 0xee, 0xee));
        p.setColor(group, QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    }
    return p;
}
} // namespace

class VisibleMarks : public TodoWindowTest {
protected:
    ~VisibleMarks() override { QApplication::setPalette(QApplication::style()->standardPalette()); }

    // The window with an unticked row, no row selected, the focus in the date field.
    TfrmTodo& MakeWithUntickedRow(const QPalette& palette)
    {
        QApplication::setPalette(palette);
        TfrmTodo& form
            = Make(ListFile({ { "Call Anna", "3/14/24", "", "" }, { "Pay rent", "3/14/24", "", "x" } }));
        form.todobox->SelectRow(-1);
        form.datetime->setFocus();
        QApplication::processEvents();
        return form;
    }

    // The rows as the style alone draws them, without the list's own row drawing.
    static QImage RowsByStyleAlone(TTodoListBox* list)
    {
        QAbstractItemDelegate* ours = list->itemDelegate();
        QStyledItemDelegate plain;
        list->setItemDelegate(&plain);
        const QImage rows = Grabbed(list->viewport());
        list->setItemDelegate(ours);
        return rows;
    }
};

TEST_F(VisibleMarks, UntickedBoxAndDateArrowStandOutOnDarkPalettes)
{
    for (const auto& [name, palette] :
        { std::pair { "white on black", WhiteOnBlack() }, { "dark", Dark() } }) {
        SCOPED_TRACE(name);
        TfrmTodo& form = MakeWithUntickedRow(palette);
        ASSERT_FALSE(form.todobox->Checked(0));
        const QRect box = form.todobox->CheckBoxRect(0);
        EXPECT_LT(MarkContrast(RowsByStyleAlone(form.todobox), box), 3.0) << "lost without the mend";
        EXPECT_GE(MarkContrast(Grabbed(form.todobox->viewport()), box), 3.0) << "unticked box";
        EXPECT_GE(MarkContrast(Grabbed(form.datetime), DateArrow(form.datetime)), 3.0) << "date arrow";
        std::filesystem::remove(ListPath);
    }
}

TEST_F(VisibleMarks, LightPaletteDrawnAsTheStyleDrawsIt)
{
    TfrmTodo& form = MakeWithUntickedRow(QApplication::style()->standardPalette());
    for (int selected : { -1, 0, 1 }) {
        form.todobox->SelectRow(selected);
        EXPECT_EQ(Grabbed(form.todobox->viewport()), RowsByStyleAlone(form.todobox)) << selected;
    }
}
