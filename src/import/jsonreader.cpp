/*
 * Reads typed fields from one JSON object and records a fault instead of stopping at it. The
 * readers go through find, which picks the spelling that is present and leaves it in lastKey for
 * the message. After a fault they still return a usable value, such as empty text or the lowest
 * number, so callers must check error() before trusting what they read.
 */
#include "import/jsonreader.h"

#include <cmath>

JsonReader::JsonReader(const QJsonObject &object, const QString &path) : json(object), path(path) { }

QString JsonReader::pathOf(const QString &key) const
{
    return path.isEmpty() ? key : path + u'.' + key;
}

void JsonReader::fail(const QString &message)
{
    // Later faults are dropped, so the message names the first field that went wrong.
    if (!fault)
        fault = SiteImport::Error{message};
}

QJsonValue JsonReader::find(const QStringList &keys, bool required)
{
    // When no spelling is present, the message names the first one.
    lastKey = keys.first();
    for (const QString &key : keys) {
        const auto found = json.constFind(key);
        if (found != json.constEnd()) {
            lastKey = key;
            return *found;
        }
    }
    if (required)
        fail(QStringLiteral("%1 is missing").arg(pathOf(lastKey)));
    return QJsonValue(QJsonValue::Undefined);
}

QString JsonReader::text(const QStringList &keys)
{
    const QJsonValue value = find(keys, true);
    // An undefined value was already reported as missing by find. A null is present but not text,
    // so it fails here.
    if (!value.isUndefined() && !value.isString())
        fail(QStringLiteral("%1 must be text").arg(pathOf(lastKey)));
    return value.toString();
}

QString JsonReader::optionalText(const QStringList &keys)
{
    const QJsonValue value = find(keys, false);
    // Null counts as absent here, unlike in text().
    if (!value.isUndefined() && !value.isNull() && !value.isString())
        fail(QStringLiteral("%1 must be text").arg(pathOf(lastKey)));
    return value.toString();
}

bool JsonReader::flag(const QStringList &keys)
{
    const QJsonValue value = find(keys, true);
    if (!value.isUndefined() && !value.isBool())
        fail(QStringLiteral("%1 must be true or false").arg(pathOf(lastKey)));
    return value.toBool();
}

std::optional<qint64> JsonReader::optionalInteger(const QStringList &keys, qint64 lowest, qint64 highest)
{
    const QJsonValue value = find(keys, false);
    if (value.isUndefined())
        return std::nullopt;
    const double number = value.toDouble(std::nan(""));
    // The range is checked before the cast below, which would be undefined for a number that
    // qint64 cannot hold. 16.5 fails the floor test.
    if (!value.isDouble() || number != std::floor(number) || number < double(lowest)
        || number > double(highest)) {
        fail(QStringLiteral("%1 must be a whole number from %2 to %3")
                     .arg(pathOf(lastKey))
                     .arg(lowest)
                     .arg(highest));
        return std::nullopt;
    }
    return qint64(number);
}

qint64 JsonReader::integer(const QStringList &keys, qint64 lowest, qint64 highest)
{
    // This first search reports a missing field, which optionalInteger would let pass.
    if (find(keys, true).isUndefined())
        return lowest;
    return optionalInteger(keys, lowest, highest).value_or(lowest);
}

QJsonObject JsonReader::object(const QString &key)
{
    const QJsonValue value = find({key}, true);
    if (!value.isUndefined() && !value.isObject())
        fail(QStringLiteral("%1 must be an object").arg(pathOf(key)));
    return value.toObject();
}
