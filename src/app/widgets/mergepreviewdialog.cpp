/*
 * Builds the whole dialog in the constructor: a text, a list of the changes when there are any,
 * and the two buttons. It merges nothing itself; the caller learns the choice from the dialog's
 * result, as accept() or reject() sets it. With no changes the list is left out and the text says
 * so, yet OK and Cancel are both still there.
 */
#include "app/widgets/mergepreviewdialog.h"

#include "app/widgets/standardbuttons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

MergePreviewDialog::MergePreviewDialog(const QString &fileName, const QStringList &changes, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MergePreviewDialog"));
    setWindowTitle(QStringLiteral("Merge"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(changes.isEmpty()
                                    ? QStringLiteral("%1 holds nothing that is not here already. Merge takes "
                                                     "it as read.")
                                              .arg(fileName)
                                    : QStringLiteral("Merging %1 makes these changes here:").arg(fileName),
                            this);
    text->setObjectName(QStringLiteral("qlMergeText"));
    // A file name may hold characters that would otherwise be read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    if (!changes.isEmpty()) {
        // A list, not a label: a merge of two large files can change thousands of items.
        auto *list = new QListWidget(this);
        list->setObjectName(QStringLiteral("qlwMergeChanges"));
        // One row's size stands for all, so the view need not measure thousands of rows.
        list->setUniformItemSizes(true);
        list->addItems(changes);
        list->setMinimumWidth(list->fontMetrics().averageCharWidth() * 60);
        layout->addWidget(list);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    StandardButtons::applyTexts(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
