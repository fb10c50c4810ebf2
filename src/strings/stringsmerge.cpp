/*
 * Merges two lists of strings file lines, with or without a common base, as trees. merge builds a
 * Tree from each list, Merger works through the folders from a stack of tasks and fills
 * Result::Data with merged nodes, notes and conflicts, and Result answers from that data.
 * Conflicts stay open in the result: labelOf and extraOf look up the answer at each call, so
 * lines, bytes, changes and changedItems follow whatever was last set through conflicts(). Nodes
 * refer to each other by index, because their vectors grow while the merge runs.
 */
#include "strings/stringsmerge.h"

#include <QHash>
#include <QMultiHash>

#include <algorithm>
#include <vector>

namespace StringsMerge {

namespace {

// One item of a tree read from lines. Items are kept in line order, so that a parent always comes
// before its children and item i is line i - 1 (item 0 is the root).
struct Node
{
    QString label;
    QString extra;
    std::vector<int> children;
    int parent = -1;
    size_t body = 0; // hash of the extra text and the children's subtrees
    size_t hash = 0; // the same with the label
};

struct Tree
{
    std::vector<Node> nodes;
};

// The result depends on the order of the calls, so the same children in another order give another
// hash.
size_t mix(size_t h, size_t value)
{
    h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0x100000001b3ULL;
}

Tree treeOf(const QList<StringsFile::Line> &lines)
{
    Tree tree;
    tree.nodes.reserve(size_t(lines.size()) + 1);
    tree.nodes.emplace_back();
    std::vector<int> parents{0};
    for (const StringsFile::Line &line : lines) {
        // parents holds the open items from the root down, and a line of depth d keeps the first d
        // + 1 of them. With {0, 1, 2} open, a line of depth 1 leaves {0, 1} and becomes a child of
        // item 1. The bounds keep the root in place and attach a line that is too deep to the last
        // open item.
        parents.resize(qBound(size_t(1), size_t(line.depth) + 1, parents.size()));
        const int index = int(tree.nodes.size());
        Node node;
        node.label = line.firstText();
        node.extra = line.extraText();
        node.parent = parents.back();
        tree.nodes.push_back(std::move(node));
        tree.nodes[size_t(parents.back())].children.push_back(index);
        parents.push_back(index);
    }
    // Children come after their parent, so going backwards every child is hashed before it is used.
    for (size_t i = tree.nodes.size(); i-- > 0;) {
        Node &node = tree.nodes[i];
        size_t body = qHash(node.extra, 1);
        for (const int child : node.children)
            body = mix(body, tree.nodes[size_t(child)].hash);
        // The item's own label stays out of body, so a renamed item keeps the same body and
        // findRenames can look it up by that. The labels below it do count, through the children's
        // hashes.
        node.body = body;
        node.hash = mix(qHash(node.label, 2), body);
    }
    return tree;
}

// Whether two subtrees hold the same lines, the top item's label compared only when withLabel.
bool sameSubtree(const Tree &x, int a, const Tree &y, int b, bool withLabel)
{
    const Node &top = x.nodes[size_t(a)];
    const Node &other = y.nodes[size_t(b)];
    // Different hashes prove that the subtrees differ. Equal ones may be a collision, so the walk
    // below still compares the texts.
    if (withLabel ? top.hash != other.hash || top.label != other.label : top.body != other.body)
        return false;
    std::vector<std::pair<int, int>> pending{{a, b}};
    while (!pending.empty()) {
        const auto [i, j] = pending.back();
        pending.pop_back();
        const Node &p = x.nodes[size_t(i)];
        const Node &q = y.nodes[size_t(j)];
        if (p.extra != q.extra || p.children.size() != q.children.size())
            return false;
        // The top pair's label was either compared above or is meant to be ignored, as in the
        // search for renames.
        if ((i != a || j != b) && p.label != q.label)
            return false;
        for (size_t k = 0; k < p.children.size(); ++k)
            pending.emplace_back(p.children[k], q.children[k]);
    }
    return true;
}

// Each child's key: its label, and how many earlier siblings have the same one.
std::vector<QString> keysOf(const Tree &tree, const std::vector<int> &children)
{
    std::vector<QString> keys;
    keys.reserve(children.size());
    QHash<QString, int> seen;
    for (const int child : children) {
        const QString &label = tree.nodes[size_t(child)].label;
        // Siblings "a", "b", "a" get the keys "a", "b" and "a" followed by a zero character and
        // "1", so keys are unique within a folder.
        int &count = seen[label];
        // A zero character cannot be part of a label: the file ends there.
        keys.push_back(count == 0 ? label : label + QChar(0) + QString::number(count));
        ++count;
    }
    return keys;
}

// The position of each key in a folder.
QHash<QString, int> positionsOf(const std::vector<QString> &keys)
{
    QHash<QString, int> positions;
    positions.reserve(qsizetype(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        positions.insert(keys[i], int(i));
    return positions;
}

// The occurrence of every item among its siblings with the same label.
std::vector<int> occurrencesOf(const Tree &tree)
{
    // The root and an only child keep the 0 set here.
    std::vector<int> occurrences(tree.nodes.size(), 0);
    for (const Node &node : tree.nodes) {
        if (node.children.size() < 2)
            continue;
        QHash<QString, int> seen;
        for (const int child : node.children)
            occurrences[size_t(child)] = seen[tree.nodes[size_t(child)].label]++;
    }
    return occurrences;
}

// Gives mergeFolder something to bind its reference to when a folder has no counterpart in the
// base.
const std::vector<int> noChildren;

} // namespace

std::optional<QList<StringsFile::Line>> withExtraText(const QList<StringsFile::Line> &lines,
                                                      const ItemPath &path, const QString &extraText)
{
    // An empty path means the root, which has no line: node would stay 0 and changed[node - 1]
    // would be out of range.
    if (path.isEmpty())
        return std::nullopt;
    const Tree tree = treeOf(lines);
    int node = 0;
    for (const PathStep &step : path) {
        int seen = 0;
        int found = -1;
        for (const int child : tree.nodes[size_t(node)].children) {
            if (tree.nodes[size_t(child)].label == step.label && seen++ == step.occurrence) {
                found = child;
                break;
            }
        }
        if (found < 0)
            return std::nullopt;
        node = found;
    }
    QList<StringsFile::Line> changed = lines;
    // Item i is line i - 1, so only that line's content is replaced; its depth and the other lines
    // stay as they were.
    const Node &item = tree.nodes[size_t(node)];
    changed[node - 1].content = extraText.isEmpty() ? item.label : item.label + QLatin1Char('\t') + extraText;
    return changed;
}

// The merged tree: each item with the item of ours it continues, and what the merge did there.
struct MergedNode
{
    QString label;
    QString extra;
    int parent = -1;
    std::vector<int> children;
    int ours = -1; // the item of ours it continues; none for an item that comes from theirs
    // Index into Result::Data::conflicts, or -1. When it is set, the conflict's labels and extra
    // texts count instead of the two fields above.
    int conflict = -1;
    QStringList notes; // what the merge did to it, or to the items it removed below it
};

// Keeps its own tree of ours, because changes and changedItems compare the merge with it long
// after the trees of the base and theirs are gone.
struct Result::Data
{
    Tree ours;
    std::vector<MergedNode> merged;
    QList<Conflict> conflicts;
    // The merged node of each conflict, in step with conflicts: entry c of one belongs to entry c
    // of the other.
    std::vector<int> conflictNodes;
    std::vector<int> removedFromOurs; // items of ours the merge leaves out, each with its subtree
    Wording wording;

    // A conflict without an answer counts as ours. mergeItem fills in both labels even when only
    // the extra text conflicts, so either answer gives a complete item.
    QString labelOf(const MergedNode &node) const
    {
        if (node.conflict < 0)
            return node.label;
        const Conflict &c = conflicts[node.conflict];
        return c.answer == Side::Theirs ? c.theirsLabel : c.oursLabel;
    }
    QString extraOf(const MergedNode &node) const
    {
        if (node.conflict < 0)
            return node.extra;
        const Conflict &c = conflicts[node.conflict];
        return c.answer == Side::Theirs ? c.theirsExtra : c.oursExtra;
    }
};

namespace {

// run starts with the roots; mergeFolder pairs and orders the children of one folder; mergeItem
// merges one pair and pushes it as the next folder to do. The stack of tasks replaces recursion,
// since a tree can be very deep. The trees and the data are held by pointer and reference and must
// outlive the Merger.
class Merger
{
public:
    Merger(const Tree *base, const Tree &ours, const Tree &theirs, Result::Data &d)
        : base(base), ours(ours), theirs(theirs), d(d)
    { }

    void run()
    {
        // The merged root has to exist before the first task, which names it as node 0.
        d.merged.emplace_back();
        tasks.push_back({base ? 0 : -1, 0, 0, 0});
        while (!tasks.empty()) {
            // Copied before the pop, because mergeFolder pushes new tasks onto the same vector.
            const Task task = tasks.back();
            tasks.pop_back();
            mergeFolder(task);
        }
    }

private:
    struct Task
    {
        int b, o, t, m; // the folder in base (or none), ours, theirs and the merge
    };
    // Children of one folder that stand for the same item, by their positions in each list.
    struct Entry
    {
        // Each is -1 where that list does not hold the item. An entry with b at -1 was added since
        // the base, or there is no base.
        int b = -1, o = -1, t = -1;
        bool kept = true;
    };

    const QString &theirsName() const { return d.wording.theirs; }

    // Appends the node as the parent's last child, so siblings must be added in their final order.
    // The call can move the nodes of d.merged, so no reference into it may be held across it.
    int addNode(int parent, const QString &label, const QString &extra, int oursNode)
    {
        const int index = int(d.merged.size());
        MergedNode node;
        node.label = label;
        node.extra = extra;
        node.parent = parent;
        node.ours = oursNode;
        d.merged.push_back(std::move(node));
        d.merged[size_t(parent)].children.push_back(index);
        return index;
    }

    int copySubtree(const Tree &from, int item, int parent)
    {
        // Compared by address, so the tree passed in must be the member itself. Only items copied
        // from ours get the link back that changes and changedItems compare through.
        const bool fromOurs = &from == &ours;
        std::vector<std::pair<int, int>> pending{{item, parent}};
        int top = -1;
        while (!pending.empty()) {
            const auto [i, p] = pending.back();
            pending.pop_back();
            const Node &node = from.nodes[size_t(i)];
            const int m = addNode(p, node.label, node.extra, fromOurs ? i : -1);
            if (top < 0)
                top = m;
            // Pushed in reverse, so that the children are popped, and added, in file order.
            for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
                pending.emplace_back(*child, m);
        }
        return top;
    }

    // Pairs the items one side removed with the ones it added at the same place with the same
    // extra text and children, where each has exactly one partner: those it renamed.
    void findRenames(const std::vector<int> &B, const std::vector<int> &S, const Tree &side,
                     std::vector<int> &sBase, std::vector<int> &bInS)
    {
        // Positions in B that no key of this side matched: each was either removed or renamed.
        std::vector<int> removed;
        for (size_t i = 0; i < B.size(); ++i) {
            if (bInS[i] < 0)
                removed.push_back(int(i));
        }
        if (removed.empty())
            return;
        // The place of an item: the nearest earlier sibling both lists have, as a base position.
        QMultiHash<size_t, int> added;
        std::vector<int> addedAnchor(S.size(), -1);
        // For base a, b, c and a side a, x, c, the added x has anchor 0, the position of a. The
        // removed b gets anchor 0 as well, so the two are a rename if their extra text and
        // children are equal.
        int anchor = -1;
        for (size_t p = 0; p < S.size(); ++p) {
            if (sBase[p] >= 0) {
                anchor = sBase[p];
                continue;
            }
            addedAnchor[p] = anchor;
            added.insert(side.nodes[size_t(S[p])].body, int(p));
        }
        if (added.isEmpty())
            return;
        std::vector<int> removedAnchor(B.size(), -1);
        anchor = -1;
        for (size_t i = 0; i < B.size(); ++i) {
            // Stored before the anchor moves on, so that an item is never its own anchor.
            removedAnchor[i] = anchor;
            if (bInS[i] >= 0)
                anchor = int(i);
        }
        QHash<int, int> partnersOfAdded; // added position -> how many removed items it fits
        std::vector<std::pair<int, int>> pairs;
        for (const int r : removed) {
            int partner = -1;
            int count = 0;
            const Node &gone = base->nodes[size_t(B[size_t(r)])];
            // The multi-hash keeps entries with one key next to each other, so the loop ends at
            // the first other key.
            for (auto it = added.constFind(gone.body); it != added.cend() && it.key() == gone.body; ++it) {
                const int p = it.value();
                // An equal body hash only makes a candidate; the place and the actual texts have
                // to agree too.
                if (addedAnchor[size_t(p)] != removedAnchor[size_t(r)]
                    || !sameSubtree(*base, B[size_t(r)], side, S[size_t(p)], false))
                    continue;
                partner = p;
                ++count;
                ++partnersOfAdded[p];
            }
            if (count == 1)
                pairs.emplace_back(r, partner);
        }
        for (const auto &[r, p] : pairs) {
            // Both sides of a pair must be unique. If two removed items without extra text or
            // children fit one added item, each has a count of 1 but the added one has 2 partners,
            // so no rename is recorded and they stay removed and added.
            if (partnersOfAdded.value(p) == 1) {
                bInS[size_t(r)] = p;
                sBase[size_t(p)] = r;
            }
        }
    }

    // Fills both directions at once: sBase from side to base, bInS from base to side. Whatever
    // stays at -1 is what findRenames examines, so this has to run first.
    void match(const std::vector<QString> &bKeys, const std::vector<QString> &sKeys, std::vector<int> &sBase,
               std::vector<int> &bInS)
    {
        const QHash<QString, int> positions = positionsOf(bKeys);
        for (size_t p = 0; p < sKeys.size(); ++p) {
            const int i = positions.value(sKeys[p], -1);
            if (i >= 0) {
                sBase[p] = i;
                bInS[size_t(i)] = int(p);
            }
        }
    }

    // The side whose order the folder keeps: ours, unless only theirs moved items both still hold.
    static bool theirsOrderLeads(const std::vector<Entry> &entries, const std::vector<int> &entryOfO,
                                 const std::vector<int> &entryOfT)
    {
        const auto inBaseOrder = [&](const std::vector<int> &entryOf) {
            int last = -1;
            for (const int e : entryOf) {
                const Entry &entry = entries[size_t(e)];
                // Only items that all three lists hold can show a move; additions and removals say
                // nothing about order.
                if (entry.b < 0 || entry.o < 0 || entry.t < 0)
                    continue;
                // For base a, b, c a side with b, a, c gives the positions 1, 0, 2, and the 0
                // after the 1 shows that something moved.
                if (entry.b < last)
                    return false;
                last = entry.b;
            }
            return true;
        };
        // Without a base the entries have no base position, so both sides pass as unmoved and ours
        // leads.
        return inBaseOrder(entryOfO) && !inBaseOrder(entryOfT);
    }

    // With base "a", ours "a" and theirs "b" the result is "b". With ours "c" instead, both sides
    // changed the label differently: the conflict is flagged and ours is returned for the time
    // being.
    QString labelMerge(const QString &b, const QString &o, const QString &t, bool &conflict) const
    {
        conflict = false;
        if (o == t || t == b)
            return o;
        if (o == b)
            return t;
        conflict = true;
        return o;
    }

    // Works in steps that build on each other: pair each side's children with the base, gather
    // them into entries, decide which one-sided entries stay, put them in order, and only then add
    // nodes, since addNode fixes the order of siblings.
    void mergeFolder(const Task &task)
    {
        const std::vector<int> &B = task.b >= 0 ? base->nodes[size_t(task.b)].children : noChildren;
        const std::vector<int> &O = ours.nodes[size_t(task.o)].children;
        const std::vector<int> &T = theirs.nodes[size_t(task.t)].children;
        const std::vector<QString> bKeys = base && task.b >= 0 ? keysOf(*base, B) : std::vector<QString>();
        const std::vector<QString> oKeys = keysOf(ours, O);
        const std::vector<QString> tKeys = keysOf(theirs, T);

        std::vector<int> oBase(O.size(), -1), tBase(T.size(), -1);
        std::vector<int> bInO(B.size(), -1), bInT(B.size(), -1);
        if (!B.empty()) {
            // Exact keys are matched before renames, so an item that kept its label and occurrence
            // is never taken for a renamed one.
            match(bKeys, oKeys, oBase, bInO);
            match(bKeys, tKeys, tBase, bInT);
            findRenames(B, O, ours, oBase, bInO);
            findRenames(B, T, theirs, tBase, bInT);
        }

        std::vector<Entry> entries;
        entries.reserve(B.size() + O.size() + T.size());
        std::vector<int> entryOfO(O.size(), -1), entryOfT(T.size(), -1);
        for (size_t i = 0; i < B.size(); ++i) {
            if (bInO[i] < 0 && bInT[i] < 0)
                continue; // removed on both sides
            entries.push_back({int(i), bInO[i], bInT[i]});
            if (bInO[i] >= 0)
                entryOfO[size_t(bInO[i])] = int(entries.size() - 1);
            if (bInT[i] >= 0)
                entryOfT[size_t(bInT[i])] = int(entries.size() - 1);
        }
        // Added on both sides: the same item once when it holds the same line (a two-way union
        // always pairs them, and asks about a difference).
        QHash<QString, int> theirsAdded;
        for (size_t q = 0; q < T.size(); ++q) {
            if (tBase[q] < 0)
                theirsAdded.insert(tKeys[q], int(q));
        }
        for (size_t p = 0; p < O.size(); ++p) {
            if (oBase[p] >= 0)
                continue;
            const int q = theirsAdded.value(oKeys[p], -1);
            const bool paired = q >= 0
                    && (!base || ours.nodes[size_t(O[p])].extra == theirs.nodes[size_t(T[size_t(q)])].extra);
            // With a base, two added items with one label but different extra texts are not
            // paired: each gets its own entry and the merged folder holds both.
            entries.push_back({-1, int(p), paired ? q : -1});
            entryOfO[p] = int(entries.size() - 1);
            if (paired)
                entryOfT[size_t(q)] = int(entries.size() - 1);
        }
        // After this loop each child of ours and theirs has its entry, so the code below can index
        // entries through entryOfO and entryOfT without checking for -1.
        for (size_t q = 0; q < T.size(); ++q) {
            if (entryOfT[q] < 0) {
                entries.push_back({-1, -1, int(q)});
                entryOfT[q] = int(entries.size() - 1);
            }
        }

        // An item one side removed stays when the other changed it.
        for (Entry &entry : entries) {
            if (entry.b < 0)
                continue;
            // A new label alone counts as a change, as does anything different below the item. An
            // item left exactly as in the base follows the removal.
            if (entry.t < 0)
                entry.kept = !sameSubtree(*base, B[size_t(entry.b)], ours, O[size_t(entry.o)], true);
            else if (entry.o < 0)
                entry.kept = !sameSubtree(*base, B[size_t(entry.b)], theirs, T[size_t(entry.t)], true);
        }

        const bool theirsLeads = theirsOrderLeads(entries, entryOfO, entryOfT);
        const std::vector<int> &primary = theirsLeads ? entryOfT : entryOfO;
        const std::vector<int> &secondary = theirsLeads ? entryOfO : entryOfT;
        const auto inPrimary = [&](const Entry &e) { return (theirsLeads ? e.t : e.o) >= 0; };
        const auto inBoth = [&](const Entry &e) { return e.o >= 0 && e.t >= 0; };

        // The other side's own items go after their nearest earlier sibling that both sides hold,
        // behind the leading side's items that follow it.
        QHash<int, std::vector<int>> after;
        // An entry index, not a position. Items that come before the first shared one are
        // collected under -1.
        int anchor = -1;
        for (const int e : secondary) {
            const Entry &entry = entries[size_t(e)];
            if (inBoth(entry))
                anchor = e;
            else if (entry.kept && !inPrimary(entry))
                after[anchor].push_back(e);
        }
        std::vector<int> order;
        order.reserve(entries.size());
        // The shared entry whose followers from the other side are still to be placed; -1 before
        // the first one.
        int pending = -1;
        const auto flush = [&] {
            const auto found = after.constFind(pending);
            if (found != after.cend())
                order.insert(order.end(), found->begin(), found->end());
        };
        // If the leading side has a, x, b and the other a, y, b, then y is filed under a. The walk
        // adds a and x, flushes y on reaching b, and then adds b: a, x, y, b.
        for (const int e : primary) {
            const Entry &entry = entries[size_t(e)];
            if (inBoth(entry)) {
                flush();
                pending = e;
            }
            order.push_back(e);
        }
        // Places what follows the last shared entry. If the folder shares no entry at all, the
        // other side's items all land here, behind the leading side's.
        flush();

        // A copy, because adding nodes in the loop can move the one it is read from.
        const QString folder = task.m == 0 ? QString() : d.merged[size_t(task.m)].label;
        // An entry that only theirs holds and that is not kept matches none of the branches: ours
        // has already removed it, so there is nothing to add or to note.
        for (const int e : order) {
            const Entry &entry = entries[size_t(e)];
            const int b = entry.b >= 0 ? B[size_t(entry.b)] : -1;
            const int o = entry.o >= 0 ? O[size_t(entry.o)] : -1;
            const int t = entry.t >= 0 ? T[size_t(entry.t)] : -1;
            if (o >= 0 && t >= 0) {
                mergeItem(b, o, t, task.m);
            } else if (o >= 0 && entry.kept) {
                const int m = copySubtree(ours, o, task.m);
                if (b >= 0) {
                    d.merged[size_t(m)].notes << QStringLiteral("Kept %1 (removed in %2, changed here)")
                                                         .arg(ours.nodes[size_t(o)].label, theirsName());
                }
            } else if (o >= 0) {
                // The note goes to the folder, because the removed item has no merged node that
                // could carry it.
                d.merged[size_t(task.m)].notes << QStringLiteral("Removed %1 (removed in %2)")
                                                          .arg(ours.nodes[size_t(o)].label, theirsName());
                d.removedFromOurs.push_back(o);
            } else if (entry.kept) {
                const int m = copySubtree(theirs, t, task.m);
                const QString &label = theirs.nodes[size_t(t)].label;
                QString note;
                if (b >= 0)
                    note = QStringLiteral("Kept %1 (removed here, changed in %2)").arg(label, theirsName());
                else if (folder.isEmpty())
                    note = QStringLiteral("Added %1 (from %2)").arg(label, theirsName());
                else
                    note = QStringLiteral("Added %1 under %2 (from %3)").arg(label, folder, theirsName());
                d.merged[size_t(m)].notes << note;
            }
        }
    }

    // Either copies ours whole or adds one merged node and leaves its children to a later task. b
    // is -1 for an item that was added on both sides or when there is no base.
    void mergeItem(int b, int o, int t, int parent)
    {
        const Node &on = ours.nodes[size_t(o)];
        const Node &tn = theirs.nodes[size_t(t)];
        // Unchanged in theirs, or changed alike: ours stands, subtree and all.
        if ((b >= 0 && sameSubtree(*base, b, theirs, t, true)) || sameSubtree(ours, o, theirs, t, true)) {
            copySubtree(ours, o, parent);
            return;
        }
        const Node *bn = b >= 0 ? &base->nodes[size_t(b)] : nullptr;
        bool labelConflict = false;
        // Without a base item the two were paired by equal keys, so their labels are the same and
        // ours serves for both.
        const QString label = bn ? labelMerge(bn->label, on.label, tn.label, labelConflict) : on.label;
        // No value means that there is no common ancestor, which differs from a base item whose
        // extra text is empty.
        const RecordMerge::Outcome extra = RecordMerge::merge(
                bn ? std::optional<QString>(bn->extra) : std::nullopt, on.extra, tn.extra);
        const int m = addNode(parent, label, extra.text, o);
        if (labelConflict || extra.conflicted()) {
            Conflict conflict;
            if (labelConflict)
                conflict.fields << RecordMerge::FieldConflict{QStringLiteral("label"), bn->label, on.label,
                                                              tn.label};
            conflict.fields << extra.conflicts;
            // Both answers are stored complete. If only the label conflicts, the two extra texts
            // are the same merged one, and the other way round, so an answer switches just the
            // part in dispute.
            conflict.oursLabel = labelConflict ? on.label : label;
            conflict.theirsLabel = labelConflict ? tn.label : label;
            conflict.oursExtra = extra.conflicted() ? extra.oursAnswer : extra.text;
            conflict.theirsExtra = extra.conflicted() ? extra.theirsAnswer : extra.text;
            // Taken before the append, so it is the index the new conflict is about to get.
            d.merged[size_t(m)].conflict = int(d.conflicts.size());
            d.conflicts << conflict;
            d.conflictNodes.push_back(m);
        }
        // Pushed even when the item itself conflicts: its children merge independently of the
        // answer.
        tasks.push_back({b, o, t, m});
    }

    // Null in a merge without a base.
    const Tree *base;
    const Tree &ours;
    const Tree &theirs;
    Result::Data &d;
    std::vector<Task> tasks;
};

// The path of every item of a tree that marked names, found in one walk.
template<class Visit>
void walkWithPaths(const std::vector<int> &roots, const auto &childrenOf, const auto &labelOf, Visit &&visit)
{
    ItemPath path;
    // Each entry: an item, its depth and its occurrence among its siblings.
    struct Step
    {
        int item;
        int depth;
        int occurrence;
    };
    std::vector<Step> pending;
    // Occurrences are counted in file order first; the steps are reversed only when they go onto
    // the stack, so that the first child is popped first.
    const auto pushChildren = [&](const std::vector<int> &children, int depth) {
        QHash<QString, int> seen;
        std::vector<Step> steps;
        steps.reserve(children.size());
        for (const int child : children)
            steps.push_back({child, depth, seen[labelOf(child)]++});
        pending.insert(pending.end(), steps.rbegin(), steps.rend());
    };
    pushChildren(roots, 0);
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        // Cuts the path back to the parent's. After an item at depth 2 the path has 3 steps; a
        // following item at depth 1 keeps 1 step and adds its own. The same path object is reused
        // for the whole walk, so a visitor that wants to keep it has to copy it.
        path.resize(step.depth);
        path.append({labelOf(step.item), step.occurrence});
        visit(step.item, path);
        pushChildren(childrenOf(step.item), step.depth + 1);
    }
}

} // namespace

// The destructor and the moves are defined here as well, where Data is a complete type, as
// unique_ptr needs to destroy it.
Result::Result() : d(std::make_unique<Data>()) { }
Result::~Result() = default;
Result::Result(Result &&) noexcept = default;
Result &Result::operator=(Result &&) noexcept = default;

// Meant for setting answers. Entries must not be added, removed or reordered, because merged nodes
// refer to them by index.
QList<Conflict> &Result::conflicts()
{
    return d->conflicts;
}

const QList<Conflict> &Result::conflicts() const
{
    return d->conflicts;
}

// Also true when there are no conflicts.
bool Result::decided() const
{
    return std::all_of(d->conflicts.begin(), d->conflicts.end(),
                       [](const Conflict &c) { return c.answer.has_value(); });
}

// Walks the merged nodes depth first with a stack, which gives the order and depths of the file.
// It can be called before everything is decided: open conflicts then give ours' values.
QList<StringsFile::Line> Result::lines() const
{
    QList<StringsFile::Line> lines;
    // The root is a node but not a line.
    lines.reserve(qsizetype(d->merged.size()) - 1);
    std::vector<std::pair<int, int>> pending;
    const auto pushChildren = [&](const MergedNode &node, int depth) {
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
            pending.emplace_back(*child, depth);
    };
    pushChildren(d->merged[0], 0);
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        const MergedNode &node = d->merged[size_t(index)];
        const QString extra = d->extraOf(node);
        const QString label = d->labelOf(node);
        lines.append({depth, extra.isEmpty() ? label : label + QLatin1Char('\t') + extra});
        pushChildren(node, depth + 1);
    }
    return lines;
}

QByteArray Result::bytes() const
{
    return StringsFile::bytesOf(lines());
}

QStringList Result::changes() const
{
    QStringList changes;
    const QString &theirs = d->wording.theirs;
    std::vector<int> pending{0};
    while (!pending.empty()) {
        const MergedNode &node = d->merged[size_t(pending.back())];
        pending.pop_back();
        changes << node.notes;
        // Items that came from theirs have no item of ours to compare with; their note was written
        // during the merge. The merged root has no link either.
        if (node.ours > 0) {
            const Node &was = d->ours.nodes[size_t(node.ours)];
            const QString label = d->labelOf(node);
            if (label != was.label)
                changes << QStringLiteral("Renamed %1 to %2 (in %3)").arg(was.label, label, theirs);
            for (const RecordMerge::FieldChange &change : RecordMerge::changes(was.extra, d->extraOf(node))) {
                changes << QStringLiteral("%1 of %2: %3 (from %4)")
                                   .arg(RecordMerge::fieldName(change.field), label,
                                        RecordMerge::valueWords(change.field, change.to), theirs);
            }
            // A field kept as ours equals what it was, so the comparison above reports nothing for
            // it. The fields in dispute are therefore listed here with both values.
            if (node.conflict >= 0 && d->conflicts[node.conflict].answer != Side::Theirs) {
                for (const RecordMerge::FieldConflict &field : d->conflicts[node.conflict].fields) {
                    changes << QStringLiteral("%1 of %2: %3 (kept here; %4 in %5)")
                                       .arg(RecordMerge::fieldName(field.field), label,
                                            RecordMerge::valueWords(field.field, field.ours),
                                            RecordMerge::valueWords(field.field, field.theirs), theirs);
                }
            }
        }
        pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
    }
    return changes;
}

// Takes two walks: the one over the merge finds new and changed items with their merged paths, and
// the one over ours adds the paths they had before, along with the removed items.
QList<ItemChange> Result::changedItems() const
{
    QList<ItemChange> changed;
    // Which item of ours each changed item continues, to give it its path in ours too.
    QHash<int, qsizetype> changeOfOurs;
    const auto mergedLabel = [this](int i) { return d->labelOf(d->merged[size_t(i)]); };
    walkWithPaths(
            d->merged[0].children,
            [this](int i) -> const std::vector<int> & { return d->merged[size_t(i)].children; }, mergedLabel,
            [&](int i, const ItemPath &path) {
                const MergedNode &node = d->merged[size_t(i)];
                const QString label = d->labelOf(node);
                const QString extra = d->extraOf(node);
                if (node.ours > 0) {
                    const Node &was = d->ours.nodes[size_t(node.ours)];
                    // Only label and extra text are compared, so an item that merely moved among
                    // its siblings is not listed.
                    if (was.label == label && was.extra == extra)
                        return;
                    changeOfOurs.insert(node.ours, changed.size());
                    changed << ItemChange{{}, path, label, was.extra, extra};
                } else {
                    // No earlier path and no earlier text: the item does not continue one of ours.
                    changed << ItemChange{{}, path, label, std::nullopt, extra};
                }
            });
    // The removed items and everything below them.
    QHash<int, bool> removed;
    for (const int top : d->removedFromOurs) {
        std::vector<int> pending{top};
        while (!pending.empty()) {
            const int i = pending.back();
            pending.pop_back();
            removed.insert(i, true);
            const auto &children = d->ours.nodes[size_t(i)].children;
            pending.insert(pending.end(), children.begin(), children.end());
        }
    }
    // Without these there is no path in ours to look up, which saves the second walk.
    if (changeOfOurs.isEmpty() && removed.isEmpty())
        return changed;
    walkWithPaths(
            d->ours.nodes[0].children,
            [this](int i) -> const std::vector<int> & { return d->ours.nodes[size_t(i)].children; },
            [this](int i) { return d->ours.nodes[size_t(i)].label; },
            [&](int i, const ItemPath &path) {
                if (const auto found = changeOfOurs.constFind(i); found != changeOfOurs.cend())
                    changed[*found].before = path;
                else if (removed.contains(i))
                    changed << ItemChange{path,
                                          {},
                                          d->ours.nodes[size_t(i)].label,
                                          d->ours.nodes[size_t(i)].extra,
                                          std::nullopt};
            });
    return changed;
}

Result merge(const QList<StringsFile::Line> *base, const QList<StringsFile::Line> &ours,
             const QList<StringsFile::Line> &theirs, const Wording &wording)
{
    Result result;
    Result::Data &d = result.data();
    // Set before the run, because the notes written during the merge name theirs by it.
    d.wording = wording;
    d.ours = treeOf(ours);
    const Tree theirsTree = treeOf(theirs);
    const std::optional<Tree> baseTree = base ? std::optional<Tree>(treeOf(*base)) : std::nullopt;
    // The trees of theirs and the base are needed only during the run: merged nodes hold their own
    // copies of the texts.
    Merger(baseTree ? &*baseTree : nullptr, d.ours, theirsTree, d).run();

    // The conflicts' paths in ours.
    const std::vector<int> occurrences = occurrencesOf(d.ours);
    for (qsizetype c = 0; c < d.conflicts.size(); ++c) {
        ItemPath path;
        // A conflict's node always continues an item of ours, so the climb starts there and ends
        // at item 0, the root. Steps are prepended because the climb goes upwards.
        for (int i = d.merged[size_t(d.conflictNodes[size_t(c)])].ours; i > 0;
             i = d.ours.nodes[size_t(i)].parent)
            path.prepend({d.ours.nodes[size_t(i)].label, occurrences[size_t(i)]});
        d.conflicts[c].path = path;
    }
    return result;
}

} // namespace StringsMerge
