#pragma once

#include <QString>

// A button or label text as Qt paints it: "&&" shows one "&", a single "&" only marks the mnemonic.
inline QString shownText(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}
