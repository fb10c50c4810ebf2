#include "app/stringsitemdelegate.h"

#include "strings/stringsfile.h"

#include <QMetaProperty>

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
