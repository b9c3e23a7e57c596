/*
 * Serves the toolbar's captions, icons and tooltips as horizontal header data, read from the
 * constant Sections table. Only the icons belong to the instance; Hint needs no model.
 */
#include "HeaderSections.h"

#include <QKeySequence>

THeaderSections::THeaderSections(QList<QIcon> images, QObject* parent)
    : QAbstractTableModel(parent)
    , FImages(std::move(images))
{
}

int THeaderSections::rowCount(const QModelIndex& /*parent*/) const
{
    return 0;
}

int THeaderSections::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Sections.size());
}

QVariant THeaderSections::data(const QModelIndex& /*index*/, int /*role*/) const
{
    return {};
}

QVariant THeaderSections::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Keeps the array index below within range: columnCount() without a parent is 6, so sections 0
    // to 5 pass.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const THeaderSection& s = Sections[static_cast<size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromLatin1(s.Text);
    case Qt::DecorationRole:
        // The icon list may be shorter than the table expects: with 8 icons, index 7 has an icon
        // and index 8 gets none.
        return s.ImageIndex < FImages.size() ? QVariant(FImages[s.ImageIndex]) : QVariant();
    case Qt::ToolTipRole:
        return Hint(s);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QString THeaderSections::Hint(const THeaderSection& section)
{
    // Read as portable text and written in the platform's own form, so the table's keys stay the
    // same on every platform.
    const QKeySequence key(QString::fromLatin1(section.Key), QKeySequence::PortableText);
    return QStringLiteral("%1 (%2)").arg(QLatin1String(section.Text), key.toString(QKeySequence::NativeText));
}
