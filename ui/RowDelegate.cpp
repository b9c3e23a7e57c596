/*
 * Lets the style paint each row, then outlines the check box again where the style left it too
 * faint to see. paint makes an unchecked copy of the box and hands it to BoxLost, which has
 * BoxContrast render it off screen and sets the result against the same style's box on its
 * standard palette. FLost keeps the answers, so repainting a known combination costs a lookup
 * instead of two renderings.
 */
#include "RowDelegate.h"

#include "DesktopLook.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {
QColor RowBackground(const QStyleOptionViewItem& option)
{
    const QPalette::ColorGroup group
        = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    return option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Base);
}

QColor RowText(const QStyleOptionViewItem& option)
{
    const QPalette::ColorGroup group
        = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    return option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
}
} // namespace

double TRowDelegate::BoxContrast(
    QStyle* style, QStyleOptionViewItem box, const QWidget* widget, const QColor& background)
{
    QImage image(box.rect.size(), QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        // The box's rect is in the painter's coordinates for the row; the shift brings its corner
        // to the image's 0,0.
        painter.translate(-box.rect.topLeft());
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, &painter, widget);
    }
    // The strongest pixel counts, not an average, since an outline covers few pixels.
    double contrast = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            contrast = std::max(contrast, TDesktopLook::ContrastRatio(QColor(image.pixel(x, y)), background));
    return contrast;
}

bool TRowDelegate::BoxLost(
    QStyle* style, const QStyleOptionViewItem& box, const QWidget* widget, const QColor& background) const
{
    // The position is left out of the key because BoxContrast moves the box to the origin.
    const auto key = std::make_tuple(static_cast<const QStyle*>(style), background.rgba(),
        RowText(box).rgba(), box.rect.width(), box.rect.height());
    if (const auto found = FLost.find(key); found != FLost.end())
        return found->second;
    // Light styles outline their box more faintly than graphics ought to stand out; that look
    // is the designed one and stays. A box fainter than it and than the least is lost.
    QStyleOptionViewItem designed = box;
    designed.palette = style->standardPalette();
    // If the designed box reaches 1.5 and the constant is higher, 1.4 is lost while 1.5 stays.
    const double least = std::min(TDesktopLook::kLeastMarkContrast,
        BoxContrast(style, designed, widget, designed.palette.color(QPalette::Active, QPalette::Base)));
    const bool lost = BoxContrast(style, box, widget, background) < least;
    FLost.emplace(key, lost);
    return lost;
}

void TRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    if (!(row.features & QStyleOptionViewItem::HasCheckIndicator))
        return;
    const QWidget* widget = row.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem box = row;
    box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &row, widget);
    // Measured empty, as a tick would stand out and hide a lost outline. The key holds no state,
    // so hover, focus and press must go too.
    box.state = (box.state & ~(QStyle::State_On | QStyle::State_NoChange)) | QStyle::State_Off;
    box.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Sunken);
    const QColor background = RowBackground(row);
    if (!BoxLost(style, box, widget, background))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(
        TDesktopLook::Readable(RowText(row), background, RowText(row), TDesktopLook::kLeastMarkContrast));
    // A one-pixel pen reaches one past the width: 16 by 16 is drawn as 15 by 15.
    painter->drawRect(box.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}
