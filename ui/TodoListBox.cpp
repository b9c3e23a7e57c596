#include "TodoListBox.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace {
constexpr int kIDRole = Qt::UserRole;
}

TTodoListBox::TTodoListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Rows are dragged within the list; the drop handler decides where they go, so Qt never
    // moves or removes a row by itself.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Rows change their box only through the program's calls or the user's click or key.
        if (!FByProgram && OnCheckClick)
            OnCheckClick(row(item));
    });
}

void TTodoListBox::AddRow(const QString& text, int32_t id, bool checked)
{
    InsertRow(count(), text, id);
    SetChecked(count() - 1, checked);
}

void TTodoListBox::InsertRow(int index, const QString& text, int32_t id)
{
    QScopedValueRollback byProgram(FByProgram, true);
    auto* item = new QListWidgetItem(text);
    item->setData(kIDRole, id);
    item->setFlags(
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, kRowHeight));
    insertItem(index, item);
}

void TTodoListBox::RemoveRow(int index)
{
    QScopedValueRollback byProgram(FByProgram, true);
    // Taking out the selected row leaves no row selected; Qt would select its neighbour.
    if (SelectedRow() == index || currentRow() == index)
        SelectRow(-1);
    delete takeItem(index);
}

int32_t TTodoListBox::RowID(int row) const
{
    return item(row)->data(kIDRole).toInt();
}

bool TTodoListBox::Checked(int row) const
{
    return item(row)->checkState() == Qt::Checked;
}

void TTodoListBox::SetChecked(int row, bool checked)
{
    QScopedValueRollback byProgram(FByProgram, true);
    item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QString TTodoListBox::RowText(int row) const
{
    return item(row)->text();
}

void TTodoListBox::SetRowText(int row, const QString& text)
{
    QScopedValueRollback byProgram(FByProgram, true);
    item(row)->setText(text);
}

int TTodoListBox::SelectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void TTodoListBox::SelectRow(int row)
{
    if (row < 0) {
        selectionModel()->clearSelection();
        selectionModel()->clearCurrentIndex();
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

int TTodoListBox::RowAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

void TTodoListBox::RaiseClickIfSelected(int selectedBefore, bool always)
{
    const int selected = SelectedRow();
    if (selected >= 0 && (always || selected != selectedBefore) && OnClick)
        OnClick();
}

void TTodoListBox::mousePressEvent(QMouseEvent* event)
{
    const int before = SelectedRow();
    QListWidget::mousePressEvent(event);
    // A press on a row selects it, also the selected one, as a list box click does.
    if (event->button() == Qt::LeftButton)
        RaiseClickIfSelected(before, RowAt(event->position().toPoint()) >= 0);
}

void TTodoListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}

void TTodoListBox::keyPressEvent(QKeyEvent* event)
{
    const int before = SelectedRow();
    QListWidget::keyPressEvent(event);
    RaiseClickIfSelected(before, false);
}

void TTodoListBox::startDrag(Qt::DropActions /*supportedActions*/)
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(rows));
    // The drop has moved the row already; nothing is taken out here afterwards.
    drag->exec(Qt::MoveAction);
}

void TTodoListBox::AcceptDrag(QDragMoveEvent* event)
{
    if (OnDragOver && OnDragOver(event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TTodoListBox::dragEnterEvent(QDragEnterEvent* event)
{
    QListWidget::dragEnterEvent(event);
    AcceptDrag(event);
}

void TTodoListBox::dragMoveEvent(QDragMoveEvent* event)
{
    QListWidget::dragMoveEvent(event);
    AcceptDrag(event);
}

void TTodoListBox::dropEvent(QDropEvent* event)
{
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
    if (!OnDragOver || !OnDragOver(event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (OnDragDrop)
        OnDragDrop(event->source(), event->position().toPoint());
}
