#pragma once

#include <QListWidget>
#include <cstdint>
#include <functional>

// The day's list: a check box per row, the item's ID attached to each row, one row selected at
// most. Its events, like a check list box's, are raised by what the user does only, never by
// what the program does to it. As in a list box, the user changes the selection only by the
// gestures that raise the click: a left press on a row, or a key that moves to a row. A right
// click, a press below the rows, Ctrl held, a box ticked or the mouse moved with the button down
// leave it as it is, so the selected row and the item being edited stay the same.
class TTodoListBox : public QListWidget {
    Q_OBJECT

public:
    // At the designed font; rows grow with a larger desktop font.
    static constexpr int kRowHeight = 15;
    // The frame in the palette's highlight colour that marks the list while it has the focus.
    static constexpr int kFocusFrameWidth = 2;

    explicit TTodoListBox(QWidget* parent = nullptr);

    void AddRow(const QString& text, int32_t id, bool checked);
    // The new row's box is off and it is not selected.
    void InsertRow(int index, const QString& text, int32_t id);
    void RemoveRow(int index);

    int32_t RowID(int row) const;
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    QString RowText(int row) const;
    void SetRowText(int row, const QString& text);

    // -1 when no row is selected; selecting -1 clears the selection.
    int SelectedRow() const;
    void SelectRow(int row);
    // The row under a point of the list's rows area; -1 over no row.
    int RowAt(const QPoint& point) const;
    // Where a row's check box is drawn, in the rows area.
    QRect CheckBoxRect(int row) const;

    // The hint shown while the mouse rests on the list: at most kHintLines lines and kHintChars
    // characters of the text, with an ellipsis where it was cut, so it never outgrows the screen.
    static constexpr int kHintLines = 20;
    static constexpr int kHintChars = 1000;
    static QString BoundedHint(const QString& text);
    void SetHint(const QString& text);
    // The day the rows belong to, which a screen reader tells with each row, with "Not checked."
    // for a row whose box is off.
    void SetDayText(const QString& day);

    // The user selected a row, with the mouse or the keyboard.
    std::function<void()> OnClick;
    // The user turned a row's box on or off.
    std::function<void(int row)> OnCheckClick;
    std::function<void()> OnDblClick;
    // Whether a drag from source may be dropped here.
    std::function<bool(QObject* source)> OnDragOver;
    // A drop from source at a point of the rows area.
    std::function<void(QObject* source, const QPoint& point)> OnDragDrop;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A key that moved the selection is a click on the row it moved to.
    void RaiseClickIfMoved(int selectedBefore);
    // Keeps the row of the focus frame, which Space ticks, on the selected row.
    void FollowSelection();
    void AcceptDrag(QDragMoveEvent* event);
    // The row's description: its day, after "Not checked." while its box is off.
    void TellCheckState(QListWidgetItem* row);

    QString FRowDescription;
    bool FByProgram = false;
    // Inside the handling of the user's mouse or key: a selection made there raises its own click.
    bool FInInput = false;
    // The selected row as the last left press found it, -1 after any other press.
    int FPressedRow = -1;
};
