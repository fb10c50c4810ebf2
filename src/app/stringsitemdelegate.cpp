/*
 * Writes an edited label to labelSink or the model, unless a character above Latin-1 makes it
 * refuse, and can reopen the editor on the refused text. setModelData reports a refusal through
 * the mutable flag refused, which commitAndClose clears and reads back.
 */
#include "app/stringsitemdelegate.h"

#include "strings/stringsfile.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMetaProperty>

void StringsItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    const QString text = editor->metaObject()->userProperty().read(editor).toString();
    if (StringsFile::firstCharacterAboveLatin1(text)) {
        refused = true;
        emit const_cast<StringsItemDelegate *>(this)->editRefused(index, text);
        return;
    }
    if (labelSink)
        labelSink(index, text);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

bool StringsItemDelegate::commitAndClose(QWidget *editor)
{
    // Cleared first, because the view answers commitData by calling setModelData before the emit
    // returns.
    refused = false;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

std::pair<qsizetype, qsizetype> StringsItemDelegate::refusedSpan(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() <= 0xFF)
            continue;
        // A surrogate pair is selected whole: "a😀" gives {1, 2}, a lone surrogate length 1.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        return {i, pair ? 2 : 1};
    }
    return {text.size(), 0};
}

void StringsItemDelegate::editAgain(const QModelIndex &index, const QString &text)
{
    auto *view = qobject_cast<QAbstractItemView *>(parent());
    if (!view || !index.isValid())
        return;
    view->setCurrentIndex(index);
    view->setFocus(Qt::OtherFocusReason);
    view->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    if (!editor)
        return;
    // The view has filled the new editor from the model, so the refused text must be put back
    // before selecting in it.
    editor->setText(text);
    const auto [start, length] = refusedSpan(text);
    editor->setSelection(int(start), int(length));
}
