#include "derive/clipboardtext.h"

QString clipboardText(const Derivation::Result &result, CopySource source)
{
    const QString &text = result.password;
    const QChar paragraphEnd
            = source == CopySource::WholeText ? QChar(u'\n') : QChar(QChar::ParagraphSeparator);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i; // CR LF ends one paragraph
            Q_FALLTHROUGH();
        case u'\n':
        case QChar::ParagraphSeparator:
        case 0xFDD0: // QTextBeginningOfFrame
        case 0xFDD1: // QTextEndOfFrame
            out += paragraphEnd;
            break;
        case QChar::LineSeparator:
            out += source == CopySource::WholeText ? QChar(u'\n') : QChar(c);
            break;
        case QChar::Nbsp:
            out += source == CopySource::WholeText ? QChar(u' ') : QChar(c);
            break;
        default:
            out += QChar(c);
        }
    }
    return out;
}
