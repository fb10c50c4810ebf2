#include "app/secret/resultbox.h"

#include "app/secret/secretclipboard.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTextDocumentFragment>

ResultBox::ResultBox(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (secretClipboard && document()->isEmpty())
            secretClipboard->clearSelectionIfOurs();
    });
}

void ResultBox::setSecretClipboard(SecretClipboard *clipboard)
{
    secretClipboard = clipboard;
}

void ResultBox::setCopyAllAction(QAction *action)
{
    copyAllAction = action;
}

QString ResultBox::selectedPlainText() const
{
    // selectedText() would give U+2029 for a line end and keep U+00A0; the fragment's plain text
    // is the document's, as toPlainText() gives the whole.
    return QTextDocumentFragment(textCursor()).toPlainText();
}

QMimeData *ResultBox::createMimeDataFromSelection() const
{
    const QString text = selectedPlainText();
    return secretClipboard ? secretClipboard->secretMimeData(text) : SecretClipboard::markedSecret(text);
}

void ResultBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    if (copyAllAction) {
        const QList<QAction *> entries = menu->actions();
        const auto copy = std::find_if(entries.cbegin(), entries.cend(), [](const QAction *entry) {
            return entry->objectName() == QLatin1String("edit-copy");
        });
        // Right after Copy; at the end should the toolkit ever name its entries otherwise.
        const qsizetype after = copy == entries.cend() ? -1 : copy - entries.cbegin() + 1;
        menu->insertAction(after >= 0 && after < entries.size() ? entries.at(after) : nullptr, copyAllAction);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
