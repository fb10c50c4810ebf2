#pragma once

#include <QByteArray>
#include <QStringView>

// UTF-8 as the schemes hash it, written here rather than by QString::toUtf8 so that a secret leaves no
// unwiped copy and the rule for a lone surrogate ("?", as Qt writes it today) cannot move with a Qt
// release.
namespace Utf8Bytes {

// How many bytes writeUtf8 writes for text.
size_t lengthOf(QStringView text);
// Writes lengthOf(text) bytes: a surrogate pair as its code point, a lone surrogate as "?".
void write(QStringView text, unsigned char *out);
// The UTF-8 of a secret in a buffer that wipes itself when it goes (CryptoPP::SecByteBlock).
template<class WipedBlock>
WipedBlock secret(QStringView text)
{
    WipedBlock bytes(lengthOf(text));
    write(text, bytes.data());
    return bytes;
}
// The UTF-8 of a public text.
QByteArray of(QStringView text);
// How many code points text holds, a lone surrogate counting as one (it is written as "?").
qsizetype codePoints(QStringView text);

} // namespace Utf8Bytes
