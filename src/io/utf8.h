#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// True when text holds a surrogate half without its partner: UTF-8 (files, command lines) has no
// form for it.
bool hasLoneSurrogate(QStringView text);

// Bytes as UTF-8 text, or nothing when they are not well-formed UTF-8 (overlong forms, encoded
// surrogates and cut sequences included). A leading byte order mark stays part of the text.
std::optional<QString> decodeUtf8(QByteArrayView bytes);
