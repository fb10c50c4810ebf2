#pragma once

#include <QStyledItemDelegate>

// Edits the labels of the strings tree. A label the strings file cannot hold is refused here, where
// the user can be told why; the model would refuse it silently.
class StringsItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // An item with its own settings has a dot at its right end, one whose settings make no password a
    // warning sign; the label itself is drawn as always.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Hands the editor's text to the model and closes the editor, as Return does; false when the
    // text was refused.
    bool commitAndClose(QWidget *editor);

signals:
    // Emitted from inside the view's commit: connect it queued, since a box opened there would
    // take the focus from an editor that is still being closed.
    void editRefused(const QString &text);

private:
    mutable bool refused = false;
};
