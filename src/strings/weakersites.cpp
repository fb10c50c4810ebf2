/*
 * Picks out of a merge's item changes the sites whose settings became weak, and words them for
 * display. Strength decides what counts as weakening; weakerSites supplies the settings before and
 * after, and the two word functions turn its results into text.
 */
#include "strings/weakersites.h"

#include "derive/siterecord.h"
#include "derive/strength.h"

QList<WeakerSite> weakerSites(const QList<StringsMerge::ItemChange> &changes, int hashIndex,
                              const CharacterSettingsState &windowSet)
{
    QList<WeakerSite> weaker;
    for (const StringsMerge::ItemChange &change : changes) {
        if (!change.extraAfter || change.after.isEmpty())
            continue; // removed
        // Both records are read over the same hash index and window set, so a difference comes
        // from the records alone.
        const SiteRecord::Effect after = SiteRecord::effectOf(*change.extraAfter, hashIndex, windowSet);
        std::optional<SiteRecord::Effect> before;
        if (change.extraBefore)
            before = SiteRecord::effectOf(*change.extraBefore, hashIndex, windowSet);
        // A null pointer tells Strength that there was no earlier record, as for an added item.
        if (const auto weakening = Strength::weakening(before ? &*before : nullptr, after)) {
            weaker << WeakerSite{change.after, change.label, *change.extraAfter, weakening->bitsBefore,
                                 weakening->bitsAfter};
        }
    }
    return weaker;
}

QString weakerSiteWords(const WeakerSite &site)
{
    QString words
            = site.label + QStringLiteral(": ") + Strength::weakeningWords({site.bitsBefore, site.bitsAfter});
    if (!site.bitsBefore)
        words += QStringLiteral(", new from the file");
    return words;
}

QString weakerSiteNames(const QList<WeakerSite> &sites)
{
    constexpr qsizetype named = 3;
    QStringList labels;
    // Five sites give "a, b, c and 2 more", three give "a, b, c", and an empty list gives an empty
    // string.
    for (qsizetype i = 0; i < std::min(named, sites.size()); ++i)
        labels << sites[i].label;
    QString names = labels.join(QStringLiteral(", "));
    if (sites.size() > named)
        names += QStringLiteral(" and %1 more").arg(sites.size() - named);
    return names;
}
