#pragma once

#include <QString>

#include <utility>

// The plain exchange sort by UTF-16 code unit, about n^2/2 comparisons: the reference the character
// set sort is checked and measured against.
inline QString exchangeSort(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        for (qsizetype j = i; j < text.size(); ++j) {
            if (text[i].unicode() > text[j].unicode())
                std::swap(text[i], text[j]);
        }
    }
    return text;
}
