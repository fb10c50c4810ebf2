#include "app/stringsitemdelegate.h"

#include "app/symbolicons.h"
#include "derive/siterecord.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include <QApplication>
#include <QMetaProperty>
#include <QPainter>

void StringsItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    const QString text = editor->metaObject()->userProperty().read(editor).toString();
    if (StringsFile::firstCharacterAboveLatin1(text)) {
        refused = true;
        emit const_cast<StringsItemDelegate *>(this)->editRefused(text);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool StringsItemDelegate::commitAndClose(QWidget *editor)
{
    refused = false;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

void StringsItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const SiteRecord::Kind kind = SiteRecord::read(index.data(TreeModel::ExtraTextRole).toString()).kind;
    if (kind != SiteRecord::Kind::Valid && kind != SiteRecord::Kind::Damaged
        && kind != SiteRecord::Kind::Newer) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The label in the row less the mark's square, the row's background under the mark.
    const int side = option.rect.height();
    QStyleOptionViewItem label = option;
    label.rect.setRight(option.rect.right() - side);
    QStyledItemDelegate::paint(painter, label, index);
    QStyleOptionViewItem rest = option;
    initStyleOption(&rest, index);
    rest.rect.setLeft(label.rect.right() + 1);
    rest.text.clear();
    rest.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &rest, painter, widget);

    const QRect box(option.rect.right() - side + 1, option.rect.top(), side, side);
    if (kind != SiteRecord::Kind::Valid) {
        SymbolIcons::warning().paint(painter, box.adjusted(2, 2, -2, -2));
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setBrush(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight));
    const qreal radius = side / 6.0;
    painter->drawEllipse(QRectF(box).center(), radius, radius);
    painter->restore();
}
