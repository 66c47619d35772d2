/*
 * Turns drags over the table into two signals and leaves the cells alone. startDrag packs the
 * selected row numbers into mime data; the enter and move handlers accept that type or local paths
 * and keep FDropRow at the row under the pointer, which paintEvent marks with a line. dropEvent
 * unpacks the data and emits OnMoveRows for the list's own rows or OnDropFiles for paths. The line
 * and the drop both take their row from DropRow, so they follow the same rule.
 */
#include "MediaListView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

TMediaListView::TMediaListView(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// A row counts only when the whole of it is selected. Walking the row numbers gives ascending
// order, whatever order the rows were clicked in.
QList<int> TMediaListView::SelectedRows() const
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (selectionModel()->isRowSelected(row, QModelIndex()))
            rows << row;
    return rows;
}

int TMediaListView::DropRow(const QPoint& pos) const
{
    // rowAt gives -1 below the last row and in an empty table; both mean the end. Otherwise the
    // half decides: with row 2 at 128 and 64 high, y 150 gives 2 and y 170 gives 3.
    const int row = rowAt(pos.y());
    if (row < 0)
        return rowCount();
    const int top = rowViewportPosition(row);
    return pos.y() < top + rowHeight(row) / 2 ? row : row + 1;
}

QModelIndex TMediaListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if ((action != MoveHome && action != MoveEnd) || rowCount() == 0)
        return QTableWidget::moveCursor(action, modifiers);
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    return model()->index(action == MoveHome ? 0 : rowCount() - 1, column);
}

// A drag of our own type only: the table's default drag would carry the
// cells' contents and remove the source rows after a move.
void TMediaListView::startDrag(Qt::DropActions /*supportedActions*/)
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    auto* data = new QMimeData;
    // Rows 2 and 5 travel as "2 5"; dropEvent splits at the blank.
    QByteArray text;
    for (int row : rows)
        text += QByteArray::number(row) + ' ';
    data->setData(QLatin1String(RowsMimeType()), text.trimmed());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QIcon icon = item(rows.first(), 0) ? item(rows.first(), 0)->icon() : QIcon();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(iconSize()));
    // exec returns once the drag is over, dropped or cancelled, so the line is cleared in either
    // case.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    ShowDropRow(-1);
}

bool TMediaListView::Accepts(const QMimeData* data) const
{
    if (!data)
        return false;
    // Whose rows they are is left for dropEvent to check.
    if (data->hasFormat(QLatin1String(RowsMimeType())))
        return true;
    return !LocalPaths(data).isEmpty();
}

QStringList TMediaListView::LocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

void TMediaListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!Accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    ShowDropRow(DropRow(event->pos()));
}

void TMediaListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!Accepts(event->mimeData())) {
        event->ignore();
        ShowDropRow(-1);
        return;
    }
    event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    ShowDropRow(DropRow(event->pos()));
    // Near an edge, the table scrolls as it does for its own drags.
    QTableWidget::dragMoveEvent(event);
    // The base handler judges the event by its own rules and may leave it ignored, so the action
    // and the acceptance are set again.
    event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void TMediaListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    ShowDropRow(-1);
    QTableWidget::dragLeaveEvent(event);
}

void TMediaListView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const int target = DropRow(event->pos());
    ShowDropRow(-1);
    // The base dropEvent is not called, so the auto-scroll and the dragging state are ended here.
    stopAutoScroll();
    setState(NoState);
    if (data && data->hasFormat(QLatin1String(RowsMimeType()))) {
        // Rows of another list (a second window) are not ours to move.
        if (event->source() != this) {
            event->ignore();
            return;
        }
        QList<int> rows;
        for (const QByteArray& number : data->data(QLatin1String(RowsMimeType())).split(' ')) {
            bool ok = false;
            const int row = number.toInt(&ok);
            // Entries that are no number or lie outside the table are skipped: with 10 rows, "2 x
            // 99" leaves just 2.
            if (ok && row >= 0 && row < rowCount())
                rows << row;
        }
        // The move is done by the window: the table must not move cells itself.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (!rows.isEmpty())
            emit OnMoveRows(rows, target);
        return;
    }
    const QStringList paths = data ? LocalPaths(data) : QStringList();
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit OnDropFiles(paths, target);
}

void TMediaListView::ShowDropRow(int row)
{
    // Move events come far more often than the row changes. The whole viewport is repainted, which
    // also wipes the old line.
    if (row == FDropRow)
        return;
    FDropRow = row;
    viewport()->update();
}

void TMediaListView::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    if (FDropRow < 0)
        return;
    // The line is at the top of the row, or for rowCount() at the bottom of the last one: three
    // unscrolled rows of 64 give 128 + 64 - 1 = 191.
    const int y = FDropRow < rowCount() ? rowViewportPosition(FDropRow)
                                         : (rowCount() > 0 ? rowViewportPosition(rowCount() - 1) +
                                                                 rowHeight(rowCount() - 1) - 1
                                                           : 0);
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}
