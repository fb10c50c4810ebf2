#pragma once

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>

class QAction;
class QLabel;
class QLineEdit;
class StringsView;

// Find above the tree: the field `qleFind`, hidden until Ctrl+F or Strings > Find. The tree then
// shows only the items whose label holds the text (with their folders), the first of them current;
// Up and Down step through them, Return goes to the tree, Escape closes Find. When nothing matches,
// the field says so and no item is current, so Make Morlix has nothing to work on.
class StringsFind : public QObject
{
    Q_OBJECT

public:
    // The field is made a child of fieldParent.
    StringsFind(StringsView *view, QAction *findAction, QWidget *fieldParent);

    QLineEdit *field() const { return findField; }

    void open();
    void close();

    static QString noMatchText() { return QStringLiteral("No site matches"); }
    // Up to this many items shown, every shown folder opens: the view lays them out in a few ms.
    static constexpr qsizetype openAllUpTo = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyQuery(const QString &text);
    // The no-match hint at the field's end, clear of its clear button, elided when the room is short.
    void placeNoMatch();
    void step(bool forward);
    void rememberExpanded();
    void restoreExpanded();

    StringsView *view;
    QLineEdit *findField;
    QLabel *noMatch;
    // The folders that were open before Find opened them all, as the tree model's indexes.
    QList<QPersistentModelIndex> expandedBefore;
    bool remembered = false;
};
