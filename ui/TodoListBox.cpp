#include "TodoListBox.h"

#include "DesktopLook.h"
#include "RowDelegate.h"

#include <QAccessible>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace {
constexpr int kIDRole = Qt::UserRole;

// Only the left button acts on the rows: another button's press, release or double click is
// taken here and goes no further. Qt would move the focus frame to the row under a right click,
// and Space would then tick that row's box.
bool TakenIfNotLeft(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        return false;
    event->accept();
    return true;
}
} // namespace

TTodoListBox::TTodoListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setItemDelegate(new TRowDelegate(this));
    // Rows are dragged within the list; the drop handler decides where they go, so Qt never
    // moves or removes a row by itself.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Rows change their box only through the program's calls or the user's click or key.
        if (FByProgram)
            return;
        TellCheckState(item);
        if (QAccessible::isActive()) {
            // Qt tells a screen reader nothing when a row's box changes.
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent event(this, changed);
            event.setChild(row(item));
            QAccessible::updateAccessibility(&event);
        }
        if (OnCheckClick)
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
    item->setSizeHint(QSize(0, TDesktopLook::Grown(kRowHeight)));
    TellCheckState(item);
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
    TellCheckState(item(row));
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
    QScopedValueRollback byProgram(FByProgram, true);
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

QRect TTodoListBox::CheckBoxRect(int row) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(item(row));
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = RowText(row);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

QString TTodoListBox::BoundedHint(const QString& text)
{
    qsizetype end = std::min<qsizetype>(text.size(), kHintChars);
    int lines = 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == QLatin1Char('\n') && ++lines > kHintLines) {
            end = i;
            break;
        }
    }
    if (end == text.size())
        return text;
    // Cut between characters, never inside a pair, and without the line's own break.
    if (end > 0 && text[end - 1].isHighSurrogate())
        --end;
    if (end > 0 && text[end - 1] == QLatin1Char('\r'))
        --end;
    return text.left(end) + QChar(0x2026);
}

void TTodoListBox::SetHint(const QString& text)
{
    setToolTip(BoundedHint(text));
}

void TTodoListBox::SetDayText(const QString& day)
{
    QScopedValueRollback byProgram(FByProgram, true);
    FRowDescription = QStringLiteral("Due Date: ") + day;
    for (int row = 0; row < count(); ++row)
        TellCheckState(item(row));
}

void TTodoListBox::TellCheckState(QListWidgetItem* row)
{
    // Qt 6.4's AT-SPI bridge drops the rows' checkable state, so a screen reader says "checked"
    // for a ticked row and nothing for an unticked one: the row's description says it instead.
    QScopedValueRollback byProgram(FByProgram, true);
    QString description = FRowDescription;
    if (row->checkState() != Qt::Checked)
        description = QStringLiteral("Not checked. ") + description;
    row->setData(Qt::AccessibleDescriptionRole, description.trimmed());
}

void TTodoListBox::RaiseClickIfMoved(int selectedBefore)
{
    const int selected = SelectedRow();
    if (selected >= 0 && selected != selectedBefore && OnClick)
        OnClick();
}

void TTodoListBox::FollowSelection()
{
    const int selected = SelectedRow();
    if (selected >= 0 && currentRow() != selected)
        selectionModel()->setCurrentIndex(model()->index(selected, 0), QItemSelectionModel::NoUpdate);
}

QItemSelectionModel::SelectionFlags TTodoListBox::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    if (event == nullptr)
        return QListWidget::selectionCommand(index, event); // the program's own choice
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Ctrl makes no difference: a press on the selected row keeps it selected.
        return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton
            ? QItemSelectionModel::ClearAndSelect
            : QItemSelectionModel::NoUpdate;
    case QEvent::KeyPress:
        return QItemSelectionModel::ClearAndSelect;
    default:
        // Releases, and moves with the button down: no selecting by dragging over rows.
        return QItemSelectionModel::NoUpdate;
    }
}

void TTodoListBox::mousePressEvent(QMouseEvent* event)
{
    QScopedValueRollback input(FInInput, true);
    FPressedRow = -1;
    if (TakenIfNotLeft(event))
        return;
    QListWidget::mousePressEvent(event);
    // A press on a row that is selected now, also the one selected before, is a list box
    // click; a press on another row's box only ticks that box.
    const int row = RowAt(event->position().toPoint());
    FollowSelection();
    if (row >= 0 && row == SelectedRow()) {
        FPressedRow = row;
        if (OnClick)
            OnClick();
    }
}

void TTodoListBox::mouseMoveEvent(QMouseEvent* event)
{
    QScopedValueRollback input(FInInput, true);
    // Moved over the rows with the button down, Qt takes the focus frame along.
    QListWidget::mouseMoveEvent(event);
    FollowSelection();
}

void TTodoListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QScopedValueRollback input(FInInput, true);
    if (TakenIfNotLeft(event))
        return;
    QListWidget::mouseReleaseEvent(event);
    FollowSelection();
}

void TTodoListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QScopedValueRollback input(FInInput, true);
    if (TakenIfNotLeft(event))
        return;
    QListWidget::mouseDoubleClickEvent(event);
    // Only the row under the pointer is renamed, and only when it is the selected one: a
    // double click on another row's box ticks that box twice and renames nothing.
    const int row = RowAt(event->position().toPoint());
    if (row >= 0 && row == SelectedRow() && OnDblClick)
        OnDblClick();
}

void TTodoListBox::keyPressEvent(QKeyEvent* event)
{
    QScopedValueRollback input(FInInput, true);
    const int before = SelectedRow();
    QListWidget::keyPressEvent(event);
    RaiseClickIfMoved(before);
}

void TTodoListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (!hasFocus())
        return;
    // The style's own mark, a dotted line inside the selected row, is lost in the row's colour.
    QPainter painter(viewport());
    const int w = kFocusFrameWidth;
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), w, Qt::SolidLine,
        Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(QRectF(viewport()->rect()).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
}

void TTodoListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    viewport()->update();
    // Qt tells only that the list took the focus: a screen reader then says the list, not the
    // row the user is on (the item a search found, say). Qt sends its own focus event after this
    // handler, and a screen reader follows the last one, so the row's comes once Qt is done.
    if (!QAccessible::isActive() || currentRow() < 0)
        return;
    // A row made current in the meantime was told by Qt itself.
    const QPersistentModelIndex row = currentIndex();
    QMetaObject::invokeMethod(
        this,
        [this, row] {
            if (!hasFocus() || !row.isValid() || currentIndex() != row || !QAccessible::isActive())
                return;
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(row.row());
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
}

void TTodoListBox::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    viewport()->update();
}

void TTodoListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // QListView tells a screen reader that the focus moved to the new current row, also when the
    // program moved it while the keyboard focus is elsewhere; the screen reader would then leave
    // the control the user is on. Only the list with the focus says so.
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous); // NOLINT(bugprone-parent-virtual-call)
}

void TTodoListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListWidget::selectionChanged(selected, deselected);
    if (FByProgram || FInInput || selected.isEmpty())
        return;
    // Selected by neither the program nor the mouse or a key: a screen reader's select or toggle
    // action. That is the user's choice of a row, as a click is.
    FollowSelection();
    if (SelectedRow() >= 0 && OnClick)
        OnClick();
}

void TTodoListBox::startDrag(Qt::DropActions /*supportedActions*/)
{
    // The drop moves the selected row: only that row, pressed, starts a drag.
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.constFirst().row() != FPressedRow)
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
