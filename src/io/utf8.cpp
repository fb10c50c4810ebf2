/*
 * Catches text that cannot pass between UTF-16 and UTF-8 without loss.
 */
#include "io/utf8.h"

#include <QStringDecoder>

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of input held back for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
