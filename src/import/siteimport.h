#pragma once

#include "derive/lesspass.h"
#include "derive/mpwscheme.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

class TreeModel;

// The site lists that LessPass and Spectre (Master Password) export, read into the sites their
// schemes make passwords for. Pure: nothing is written, and a password an export holds is dropped
// as it is read (a LessPass CSV has one per line), never handed on.
namespace SiteImport {

enum class Source { LessPass, Spectre };

struct Site
{
    QString name; // the site as the export names it
    LessPass::Profile lessPass; // LessPass only
    Spectre::Site spectre; // Spectre only; spectre.name is name
    int algorithm = Spectre::latestAlgorithm; // Spectre only: the site's own
    QString login; // Spectre's stored login name, which makes no password
};

// A site the export holds but Morlix cannot make, with why ("a password Spectre stores").
struct Skipped
{
    QString name;
    QString reason;
};

struct Sites
{
    Source source = Source::LessPass;
    QString format; // what was read, in words: "LessPass JSON", "Spectre flat export, format 1", …
    // Spectre only: whose sites they are, and the key ID that proves a master password.
    QString fullName;
    QString keyId;
    int algorithm = Spectre::latestAlgorithm;
    QList<Site> sites;
    QList<Skipped> skipped;
    QStringList warnings; // sentences, e.g. that a LessPass export holds one page only
};

// Why nothing can be imported, naming the line ("line 7: …") or the field ("results[2].length: …").
struct Error
{
    QString message;
};

// Reads any of the exports: LessPass's JSON and CSV, Spectre's flat export (formats 0 to 2) and its
// JSON, told apart by their first bytes. The caller wipes bytes (a CSV holds passwords).
std::variant<Sites, Error> parse(const QByteArray &bytes);

enum class KeyCheck { Matches, DoesNotMatch, OutOfMemory };

// Whether masterPassword gives the Spectre export's key ID: its user key costs scrypt (about 0.2 s),
// so never on the GUI thread. An export that names no key ID cannot be checked and does not match.
KeyCheck checkMasterPassword(const Sites &sites, const QString &masterPassword);

// One item of the strings tree: its label and the text after it (here always a record).
struct Item
{
    QString label;
    QString record;

    bool operator==(const Item &) const = default;
};

// The folder an import goes into: "Imported from LessPass 2027-01-02" (or Spectre).
QString folderName(Source source, const QDate &date);

// The item of a site: its label is the site where the strings file can hold it as it is, else the
// site as the file would keep it ("?" for a character above Latin-1) with the site whole in public=.
Item itemOf(const Sites &sites, const Site &site);

// What an import adds to a folder that already holds inFolder: every site's item, less those the
// folder already has (the same label and record) and repeats within the export.
struct Plan
{
    QList<Item> added;
    QStringList alreadyThere; // labels
};
Plan planFor(const Sites &sites, const QList<Item> &inFolder);

// The items of the top-level folder named folder, empty when there is none.
QList<Item> itemsIn(const TreeModel &model, const QString &folder);

// Where addTo put the items, so that they can be taken back out.
struct Added
{
    bool newFolder = false; // the folder itself was made, at the top level's end
    int folderRow = -1;
    int firstRow = 0; // the items are rows firstRow .. firstRow + count - 1 of the folder
    int count = 0;
};

// Appends items to the top-level folder named folder, making it at the end when there is none.
Added addTo(TreeModel &model, const QString &folder, const QList<Item> &items);
// Takes back what addTo added.
void takeBack(TreeModel &model, const Added &added);

// What the user reads afterwards: what was added where, what was skipped and why, the warnings.
QString summary(const Sites &sites, const Plan &plan, const QString &folder);

} // namespace SiteImport
