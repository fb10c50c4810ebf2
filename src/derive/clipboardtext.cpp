/*
 * Copies the password unit by unit, turning line and paragraph breaks into LF and non-breaking
 * spaces into plain ones; the output never outgrows the space reserved.
 */
#include "derive/clipboardtext.h"

QString clipboardText(const Derivation::Result &result, CopySource)
{
    const QString &text = result.password;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\r':
            // Stepping over the LF here makes "a\r\nb" come out as "a\nb", without an empty line.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i; // CR LF ends one paragraph
            Q_FALLTHROUGH();
        case u'\n':
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0: // QTextBeginningOfFrame
        case 0xFDD1: // QTextEndOfFrame
            out += QChar(u'\n');
            break;
        case QChar::Nbsp:
            out += QChar(u' ');
            break;
        default:
            out += QChar(c);
        }
    }
    return out;
}
