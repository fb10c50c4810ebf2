/*
 * Merges two versions of an item's settings text against an optional common base, and lists how
 * two such texts differ. Both jobs first split each text into keys and values by way of the record
 * reader and writer, so that differences of spelling vanish, and then compare key by key, a key
 * missing on one side reading as an empty string. Merged fields are turned back into text, which
 * the reader must accept as a valid record. Where a text cannot be split, or a combination cannot
 * be read, the whole text is handled as one value instead.
 */
#include "derive/recordmerge.h"

#include "derive/siterecord.h"

#include <QMap>

namespace RecordMerge {

namespace {

// A record's fields as it would be written, key to value; the keys sort like nothing in particular,
// the canonical order comes from writing the record again.
using Fields = QMap<QString, QString>;

// No fields for no text at all, nothing for text that is not a readable record.
std::optional<Fields> fieldsOf(const QString &text)
{
    const SiteRecord::Reading reading = SiteRecord::read(text);
    if (reading.kind == SiteRecord::Kind::None)
        return Fields();
    if (reading.kind != SiteRecord::Kind::Valid)
        return std::nullopt;
    // The record is split as write() gives it back, not as it stood, so a hash name in another
    // case or fields in another order compare equal.
    Fields fields;
    // The grammar separates fields by single spaces, and no value holds one.
    const QStringList words = SiteRecord::write(reading.record).split(QLatin1Char(' '));
    // Word 0 is the version. Only the first = divides a word: set=custom:a=b gives the key set and
    // the value custom:a=b.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const qsizetype equals = words[i].indexOf(QLatin1Char('='));
        fields.insert(words[i].first(equals), words[i].sliced(equals + 1));
    }
    return fields;
}

// The record that holds these fields, in the writer's order; nothing when they do not make a valid
// one together (one side chose the stretched scheme, the other a hash function).
std::optional<QString> recordOf(const Fields &fields)
{
    // read() takes fields in any order, so the map's order will do here.
    QString text = QStringLiteral("morlix/1");
    for (auto field = fields.begin(); field != fields.end(); ++field)
        text += QLatin1Char(' ') + field.key() + QLatin1Char('=') + field.value();
    const SiteRecord::Reading reading = SiteRecord::read(text);
    if (reading.kind != SiteRecord::Kind::Valid)
        return std::nullopt;
    return SiteRecord::write(reading.record);
}

// A side's own text whenever it says the same, so that a merge rewrites no more than it must.
std::optional<QString> textFor(const Fields &merged, const QString &ours, const Fields &oursFields,
                               const QString &theirs, const Fields &theirsFields)
{
    // Ours is tried first, so two sides that hold the same fields in different spellings keep
    // ours.
    if (merged == oursFields)
        return ours;
    if (merged == theirsFields)
        return theirs;
    return recordOf(merged);
}

QString wholeField(const QStringList &texts)
{
    // One plain note among the texts is enough to call the whole a note.
    for (const QString &text : texts) {
        if (SiteRecord::read(text).kind == SiteRecord::Kind::Note)
            return QStringLiteral("note");
    }
    return QStringLiteral("settings");
}

Outcome wholeConflict(const std::optional<QString> &base, const QString &ours, const QString &theirs)
{
    Outcome outcome;
    outcome.conflicts << FieldConflict{wholeField({base.value_or(QString()), ours, theirs}),
                                       base.value_or(QString()), ours, theirs};
    outcome.oursAnswer = ours;
    outcome.theirsAnswer = theirs;
    return outcome;
}

} // namespace

Outcome merge(const std::optional<QString> &base, const QString &ours, const QString &theirs)
{
    // A side that equals the base made no change, so the other side's text is taken as it stands.
    // This comes before any parsing, which lets a note or a damaged record merge too.
    if (ours == theirs || (base && theirs == *base))
        return {ours, {}, {}, {}};
    if (base && ours == *base)
        return {theirs, {}, {}, {}};

    const std::optional<Fields> o = fieldsOf(ours);
    const std::optional<Fields> t = fieldsOf(theirs);
    // A missing base stands in as no fields, so that the check below passes. The loop asks for
    // base itself before it trusts bv.
    const std::optional<Fields> b = base ? fieldsOf(*base) : Fields();
    if (!o || !t || !b)
        return wholeConflict(base, ours, theirs);

    Fields merged;
    Fields oursAnswer;
    Fields theirsAnswer;
    QList<FieldConflict> conflicts;
    // A key that only the base has is in neither list and so drops out: both sides removed it.
    QStringList keys = o->keys() + t->keys();
    keys.removeDuplicates();
    for (const QString &key : keys) {
        const QString ov = o->value(key);
        const QString tv = t->value(key);
        const QString bv = b->value(key);
        QString value;
        // With counter 1 in the base, 2 in ours and 1 in theirs, the value is 2.
        if (ov == tv || (base && tv == bv)) {
            value = ov;
        } else if (base && ov == bv) {
            value = tv;
        } else {
            // Each answer takes its own side's value here, or leaves the field out when that side
            // has none.
            conflicts << FieldConflict{key, base ? bv : QString(), ov, tv};
            if (!ov.isEmpty())
                oursAnswer.insert(key, ov);
            if (!tv.isEmpty())
                theirsAnswer.insert(key, tv);
            continue;
        }
        if (!value.isEmpty()) {
            merged.insert(key, value);
            oursAnswer.insert(key, value);
            theirsAnswer.insert(key, value);
        }
    }

    if (conflicts.isEmpty()) {
        if (const std::optional<QString> text = textFor(merged, ours, *o, theirs, *t))
            return {*text, {}, {}, {}};
        return wholeConflict(base, ours, theirs);
    }
    // Both answers must be valid records, or picking one could store a damaged text.
    const std::optional<QString> oursText = textFor(oursAnswer, ours, *o, theirs, *t);
    const std::optional<QString> theirsText = textFor(theirsAnswer, ours, *o, theirs, *t);
    if (!oursText || !theirsText)
        return wholeConflict(base, ours, theirs);
    return {{}, conflicts, *oursText, *theirsText};
}

QList<FieldChange> changes(const QString &from, const QString &to)
{
    if (from == to)
        return {};
    const std::optional<Fields> f = fieldsOf(from);
    const std::optional<Fields> t = fieldsOf(to);
    if (!f || !t)
        return {{wholeField({from, to}), from, to}};
    QList<FieldChange> changed;
    QStringList keys = f->keys() + t->keys();
    keys.removeDuplicates();
    for (const QString &key : keys) {
        // An added field shows an empty from, a removed one an empty to.
        if (f->value(key) != t->value(key))
            changed << FieldChange{key, f->value(key), t->value(key)};
    }
    return changed;
}

QString fieldName(const QString &field)
{
    static const QMap<QString, QString> names{
            {QStringLiteral("label"), QStringLiteral("Label")},
            {QStringLiteral("hash"), QStringLiteral("Hash function")},
            {QStringLiteral("set"), QStringLiteral("Character set")},
            {QStringLiteral("len"), QStringLiteral("Length")},
            {QStringLiteral("counter"), QStringLiteral("Counter")},
            {QStringLiteral("scheme"), QStringLiteral("Scheme")},
            {QStringLiteral("note"), QStringLiteral("Note")},
            {QStringLiteral("settings"), QStringLiteral("Settings")},
    };
    // A key without an entry, such as login, is shown as it is.
    return names.value(field, field);
}

QString valueWords(const QString &field, const QString &value)
{
    // Tested first, because the return below would pass the value on as written.
    if (field == QLatin1String("scheme"))
        return value.isEmpty() ? QStringLiteral("fast") : QStringLiteral("stretched (%1)").arg(value);
    if (!value.isEmpty())
        return value;
    // From here on the field is not set, and the words name what applies in its place.
    if (field == QLatin1String("hash") || field == QLatin1String("set"))
        return QStringLiteral("the window's");
    if (field == QLatin1String("len"))
        return QStringLiteral("full length");
    if (field == QLatin1String("counter"))
        return QStringLiteral("0");
    return QStringLiteral("none");
}

} // namespace RecordMerge
