#include "app/resultbox.h"

#include "app/secretclipboard.h"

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

QMimeData *ResultBox::createMimeDataFromSelection() const
{
    // The same text as the Copy button copies: the selection exactly as it stands.
    const QString text = textCursor().selectedText();
    return secretClipboard ? secretClipboard->secretMimeData(text) : SecretClipboard::markedSecret(text);
}
