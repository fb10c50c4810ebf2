#pragma once

#include "derive/siterecord.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

// Edits the labels of the strings tree. A label the strings file cannot hold is refused here, where
// the user can be told why; the model would refuse it silently. A label too long to read in a row
// is drawn and measured by its start only, and shown whole in its tool tip and editor.
class StringsItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Shaping text costs time and memory in proportion to its length: a 10 MB label drawn whole
    // took 17 s to start the window and 0.6 s per repaint. Beyond this many characters a row shows
    // the start and an ellipsis.
    static constexpr qsizetype drawnCharacters = 2000;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    // A long label whole, and the item's note; empty where the item has neither.
    QString toolTip(const QModelIndex &index) const;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Where an accepted label goes instead of straight into the model: the undoable Rename. False
    // when the label waits for a question first: the commit then reports it as not made.
    using LabelSink = std::function<bool(const QModelIndex &index, const QString &text)>;
    void setLabelSink(LabelSink sink) { labelSink = std::move(sink); }

    // What an item's extra text means over the window's settings (SiteRecord::effectOf's kind), so
    // that the mark calls damaged what Make refuses; without one, the record alone decides.
    using SiteKind = std::function<SiteRecord::Kind(const QString &extraText)>;
    void setSiteKind(SiteKind kind) { siteKind = std::move(kind); }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // An item with its own settings has a dot at its right end, one whose settings make no password a
    // warning sign; the label itself is drawn as always.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Hands the editor's text to the model and closes the editor, as Return does; false when the
    // text was refused or waits for a question.
    bool commitAndClose(QWidget *editor);

    // Opens the editor on index again with text in it and its first refused character selected, so
    // that one fix makes the label; Escape then gives the old label back.
    void editAgain(const QModelIndex &index, const QString &text);

    // Where text goes wrong: the first unit above U+00FF and its length, 2 for a surrogate pair.
    static std::pair<qsizetype, qsizetype> refusedSpan(const QString &text);

signals:
    // Emitted from inside the view's commit: connect it queued, since a box opened there would
    // take the focus from an editor that is still being closed.
    void editRefused(const QPersistentModelIndex &index, const QString &text);

private:
    LabelSink labelSink;
    SiteKind siteKind;
    mutable bool refused = false;
};
