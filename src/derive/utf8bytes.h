#pragma once

#include <cryptopp/secblock.h>

#include <QByteArray>
#include <QStringView>

// UTF-8 as the schemes hash it, written here rather than by QString::toUtf8 so that a secret leaves no
// unwiped copy and the rule for a lone surrogate ("?", as Qt writes it today) cannot move with a Qt
// release. Only derive/ includes this (it brings Crypto++'s headers).
namespace Utf8Bytes {

// How many bytes writeUtf8 writes for text.
size_t lengthOf(QStringView text);
// Writes lengthOf(text) bytes: a surrogate pair as its code point, a lone surrogate as "?".
void write(QStringView text, CryptoPP::byte *out);
// The UTF-8 of a secret in a buffer that is wiped when it goes.
CryptoPP::SecByteBlock secret(QStringView text);
// The UTF-8 of a public text.
QByteArray of(QStringView text);
// How many code points text holds, a lone surrogate counting as one (it is written as "?").
qsizetype codePoints(QStringView text);

} // namespace Utf8Bytes
