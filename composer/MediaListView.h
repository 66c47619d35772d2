// Thread: the window thread.
#ifndef MEDIALISTVIEW_H
#define MEDIALISTVIEW_H

#include <QList>
#include <QStringList>
#include <QTableWidget>

// The composer's item list: a table of captions and file names whose rows the
// user drags into a new order and onto which pictures and folders are dropped
// from a file manager. It changes nothing itself: it reports the wish, and the
// window changes the document and then the rows, so that both stay aligned.
class TMediaListView : public QTableWidget
{
    Q_OBJECT
public:
    // The type of a drag of this list's own rows.
    static const char* RowsMimeType() { return "application/x-kelvora-composer-rows"; }

    explicit TMediaListView(int rows, int columns, QWidget* parent = nullptr);

    // Rows selected, ascending.
    QList<int> SelectedRows() const;
    // The row a drop at pos (viewport coordinates) goes before; rowCount()
    // after the last row.
    int DropRow(const QPoint& pos) const;

signals:
    // The rows dragged to stand before targetRow (counted before the move).
    void OnMoveRows(const QList<int>& rows, int targetRow);
    // Local files and folders dropped, to be added before targetRow.
    void OnDropFiles(const QStringList& paths, int targetRow);

protected:
    // Home and End go to the first and the last row, as in a list (a table
    // would go to its first and last column); Shift extends the selection.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool Accepts(const QMimeData* data) const;
    static QStringList LocalPaths(const QMimeData* data);
    void ShowDropRow(int row);

    int FDropRow = -1; // where the drop line is drawn, -1: none
};

#endif // MEDIALISTVIEW_H
