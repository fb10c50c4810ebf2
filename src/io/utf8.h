#pragma once

#include <QStringView>

// True when text holds a surrogate half without its partner: UTF-8 (files, command lines) has no
// form for it.
bool hasLoneSurrogate(QStringView text);
