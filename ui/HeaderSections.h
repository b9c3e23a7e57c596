#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <array>

// Where a section's key works: anywhere in the window, or only while the day list has the
// focus, where it acts on the selected row and leaves the key to the editor and the picker.
enum class TKeyScope { Window, List };

// One button of the toolbar. Its text is also the key of its command, so it is carried whole
// even where the section is too narrow to show it. Key is the command's key, in portable text.
struct THeaderSection {
    const char* Text;
    int ImageIndex;
    int Width;
    int MinWidth;
    int MaxWidth;
    const char* Key;
    TKeyScope KeyScope;
};

// The toolbar's six sections, as the header shows them: no rows, one column per section.
class THeaderSections : public QAbstractTableModel {
public:
    static constexpr std::array<THeaderSection, 6> Sections { {
        { "Add", 4, 25, 25, 25, "Ctrl+N", TKeyScope::Window },
        { "Delete", 5, 25, 25, 25, "Del", TKeyScope::List },
        { "Save", 6, 70, 70, 70, "Ctrl+S", TKeyScope::Window },
        { "Load", 7, 70, 70, 70, "Ctrl+O", TKeyScope::Window },
        { "Search", 2, 80, 80, 10000, "Ctrl+F", TKeyScope::Window },
        { "About", 8, 70, 70, 70, "F1", TKeyScope::Window },
    } };

    THeaderSections(QList<QIcon> images, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The section's text with its key, as its tooltip shows them: "Add (Ctrl+N)".
    static QString Hint(const THeaderSection& section);

private:
    QList<QIcon> FImages;
};
