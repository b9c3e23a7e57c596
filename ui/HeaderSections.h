#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <array>

// One button of the toolbar. Its text is also the key of its command, so it is carried whole
// even where the section is too narrow to show it.
struct THeaderSection {
    const char* Text;
    int ImageIndex;
    int Width;
    int MinWidth;
    int MaxWidth;
};

// The toolbar's six sections, as the header shows them: no rows, one column per section.
class THeaderSections : public QAbstractTableModel {
public:
    static constexpr std::array<THeaderSection, 6> Sections { {
        { "Add", 4, 25, 25, 25 },
        { "Delete", 5, 25, 25, 25 },
        { "Save", 6, 70, 70, 70 },
        { "Load", 7, 70, 70, 70 },
        { "Search", 2, 80, 80, 10000 },
        { "About", 8, 70, 70, 70 },
    } };

    THeaderSections(QList<QIcon> images, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QIcon> FImages;
};
