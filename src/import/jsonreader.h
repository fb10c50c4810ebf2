#pragma once

#include "import/siteimport.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Reads the fields of one JSON object of an export, keeping the first fault with the field's path
// ("results[2].length is missing"), so that a parser reads on and checks error() once per object.
class JsonReader
{
public:
    JsonReader(const QJsonObject &object, const QString &path);

    // The first of keys that is present; keys after the first are other spellings of the same field.
    QString text(const QStringList &keys);
    QString optionalText(const QStringList &keys);
    bool flag(const QStringList &keys);
    qint64 integer(const QStringList &keys, qint64 lowest, qint64 highest);
    std::optional<qint64> optionalInteger(const QStringList &keys, qint64 lowest, qint64 highest);
    // An object member, or an empty object and a fault.
    QJsonObject object(const QString &key);

    const std::optional<SiteImport::Error> &error() const { return fault; }
    QString pathOf(const QString &key) const;

private:
    QJsonValue find(const QStringList &keys, bool required);
    void fail(const QString &message);

    QJsonObject json;
    QString path;
    QString lastKey;
    std::optional<SiteImport::Error> fault;
};
