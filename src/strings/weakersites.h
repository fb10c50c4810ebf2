#pragma once

#include "charset/charactersettingsstate.h"
#include "strings/itempath.h"
#include "strings/stringsmerge.h"

#include <QList>
#include <QString>

#include <optional>

// A site that a change of the strings file on disk (a reload, a merge, a copy merged in) left with
// weak settings, weaker than it had: a tampered or mistaken file can make a password that hardly
// depends on the master password, so the window names the site before making it.
struct WeakerSite
{
    ItemPath path; // in the tree after the change
    QString label;
    QString extraText; // the item's record after the change
    std::optional<int> bitsBefore; // rounded down; nothing for a site that made no password before
    int bitsAfter = 0;
};

// The changed items whose settings, read over the window's hash function and character set, now
// carry fewer than Strength::weakBelowBits and fewer whole bits than before. An item the change
// added counts, as does one whose record made no password before; a removed item does not.
QList<WeakerSite> weakerSites(const QList<StringsMerge::ItemChange> &changes, int hashIndex,
                              const CharacterSettingsState &windowSet);

// "bank.example: about 16 bits, was about 104", for the lists that name such sites.
QString weakerSiteWords(const WeakerSite &site);

// The first few sites by name, and how many more: "bank.example, mail.example and 3 more".
QString weakerSiteNames(const QList<WeakerSite> &sites);
