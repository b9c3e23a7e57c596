#pragma once

#include <QStyledItemDelegate>
#include <map>
#include <tuple>

// Draws the list's rows as the desktop's style does, with one mend: where the style's empty
// check box is lost against the row (Fusion outlines it in the window colour darkened, black on
// a black palette), its outline is drawn in the text colour. The designed look, the style's on
// its own light palette, is kept as it is.
class TRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // How much the style's empty box, drawn on a background, stands out from it.
    static double BoxContrast(
        QStyle* style, QStyleOptionViewItem box, const QWidget* widget, const QColor& background);
    bool BoxLost(QStyle* style, const QStyleOptionViewItem& box, const QWidget* widget,
        const QColor& background) const;

    // Whether the box is lost, by style, background, text colour and box size: measured once each.
    mutable std::map<std::tuple<const QStyle*, QRgb, QRgb, int, int>, bool> FLost;
};
