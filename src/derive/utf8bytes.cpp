/*
 * Encodes UTF-16 text as UTF-8 in two passes: lengthOf measures, then write fills a buffer of that
 * size. Both passes and codePoints walk the text through forEachCodePoint, so they agree on
 * surrogates. write checks no bounds, so its caller must provide lengthOf(text) bytes.
 */
#include "derive/utf8bytes.h"

#include <QChar>

namespace Utf8Bytes {

namespace {

// Calls visit(code point) for each code point of text, a lone surrogate as "?".
template<class Visit>
void forEachCodePoint(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        // A pair such as D83D DE00 becomes U+1F600, written as F0 9F 98 80. The bounds test lets a
        // high surrogate at the end fall through to "?".
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(code)) {
            code = U'?';
        }
        visit(code);
    }
}

size_t bytesOf(char32_t code)
{
    // These limits must match the branches in write, or the buffer would have the wrong size.
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

} // namespace

size_t lengthOf(QStringView text)
{
    size_t length = 0;
    forEachCodePoint(text, [&](char32_t code) { length += bytesOf(code); });
    return length;
}

void write(QStringView text, unsigned char *out)
{
    using byte = unsigned char;
    forEachCodePoint(text, [&](char32_t code) {
        if (code < 0x80) {
            *out++ = byte(code);
        } else if (code < 0x800) {
            *out++ = byte(0xC0 | (code >> 6));
            *out++ = byte(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out++ = byte(0xE0 | (code >> 12));
            *out++ = byte(0x80 | ((code >> 6) & 0x3F));
            *out++ = byte(0x80 | (code & 0x3F));
        } else {
            *out++ = byte(0xF0 | (code >> 18));
            *out++ = byte(0x80 | ((code >> 12) & 0x3F));
            *out++ = byte(0x80 | ((code >> 6) & 0x3F));
            *out++ = byte(0x80 | (code & 0x3F));
        }
    });
}

QByteArray of(QStringView text)
{
    QByteArray bytes(qsizetype(lengthOf(text)), Qt::Uninitialized);
    write(text, reinterpret_cast<unsigned char *>(bytes.data()));
    return bytes;
}

qsizetype codePoints(QStringView text)
{
    qsizetype count = 0;
    forEachCodePoint(text, [&](char32_t) { ++count; });
    return count;
}

} // namespace Utf8Bytes
