#include "strings/weakersites.h"

#include "derive/siterecord.h"
#include "derive/strength.h"

#include <cmath>

namespace {

// The record's bits over the window's settings, rounded down as every warning shows them; nothing
// when it makes no password.
std::optional<int> bitsOf(const QString &extraText, int hashIndex, const CharacterSettingsState &windowSet,
                          bool *weak = nullptr)
{
    const SiteRecord::Effect effect = SiteRecord::effectOf(SiteRecord::read(extraText), hashIndex, windowSet);
    if (SiteRecord::makesNoPassword(effect.kind))
        return std::nullopt;
    if (weak)
        *weak = Strength::isWeak(effect.settings);
    return int(std::floor(Strength::bitsOf(effect.settings)));
}

} // namespace

QList<WeakerSite> weakerSites(const QList<StringsMerge::ItemChange> &changes, int hashIndex,
                              const CharacterSettingsState &windowSet)
{
    QList<WeakerSite> weaker;
    for (const StringsMerge::ItemChange &change : changes) {
        if (!change.extraAfter || change.after.isEmpty())
            continue; // removed
        bool weak = false;
        const std::optional<int> after = bitsOf(*change.extraAfter, hashIndex, windowSet, &weak);
        if (!after || !weak)
            continue;
        const std::optional<int> before
                = change.extraBefore ? bitsOf(*change.extraBefore, hashIndex, windowSet) : std::nullopt;
        if (before && *before <= *after)
            continue; // as weak as it was, or stronger: nothing new to tell
        weaker << WeakerSite{change.after, change.label, *change.extraAfter, before, *after};
    }
    return weaker;
}

QString weakerSiteWords(const WeakerSite &site)
{
    if (!site.bitsBefore)
        return QStringLiteral("%1: about %2 bits, new from the file").arg(site.label).arg(site.bitsAfter);
    return QStringLiteral("%1: about %2 bits, was about %3")
            .arg(site.label)
            .arg(site.bitsAfter)
            .arg(*site.bitsBefore);
}

QString weakerSiteNames(const QList<WeakerSite> &sites)
{
    constexpr qsizetype named = 3;
    QStringList labels;
    for (qsizetype i = 0; i < std::min(named, sites.size()); ++i)
        labels << sites[i].label;
    QString names = labels.join(QStringLiteral(", "));
    if (sites.size() > named)
        names += QStringLiteral(" and %1 more").arg(sites.size() - named);
    return names;
}
