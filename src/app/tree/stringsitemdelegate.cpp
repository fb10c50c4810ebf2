#include "app/tree/stringsitemdelegate.h"

#include "app/widgets/symbolicons.h"
#include "derive/siterecord.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// A tool tip is laid out whole when it shows: about 2 s for a million characters here. So the tip
// holds the label folded into lines that fit a screen, up to this many characters.
constexpr qsizetype toolTipCharacters = 20000;
constexpr qsizetype toolTipLineLength = 100;

QString toolTipFor(const QString &label)
{
    QString tip;
    const qsizetype shown = qMin(label.size(), toolTipCharacters);
    tip.reserve(shown + shown / toolTipLineLength + 80);
    for (qsizetype start = 0; start < shown; start += toolTipLineLength) {
        if (start > 0)
            tip += QLatin1Char('\n');
        tip += QStringView(label).sliced(start, qMin(toolTipLineLength, shown - start));
    }
    if (shown < label.size()) {
        tip += QStringLiteral("…\n(%1 characters in all; the editor holds the whole label)")
                       .arg(label.size());
    }
    return tip;
}

// WCAG 2's relative luminance of an sRGB colour, and the contrast ratio of two colours.
double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &one, const QColor &other)
{
    const double a = relativeLuminance(one);
    const double b = relativeLuminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The own-settings mark in the palette's accent where that stands out from the row (3:1, as for
// any graphic that carries meaning), else in the row's text colour, else black or white.
QColor markColour(const QStyleOptionViewItem &option)
{
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active)                            ? QPalette::Active
                                                                               : QPalette::Inactive;
    const QPalette &palette = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    QColor background;
    if (selected)
        background = palette.color(group, QPalette::Highlight);
    else if (option.backgroundBrush.style() != Qt::NoBrush)
        background = option.backgroundBrush.color();
    else
        background = palette.color(group,
                                   option.features & QStyleOptionViewItem::Alternate ? QPalette::AlternateBase
                                                                                     : QPalette::Base);
    const QList<QColor> candidates = selected
            ? QList<QColor>{palette.color(group, QPalette::HighlightedText)}
            : QList<QColor>{palette.color(group, QPalette::Highlight), palette.color(group, QPalette::Text)};
    // A little above 3:1: styles draw the selection as a gradient around the palette's colour.
    constexpr double enough = 3.3;
    for (const QColor &candidate : candidates) {
        if (contrastRatio(candidate, background) >= enough)
            return candidate;
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

} // namespace

QString StringsItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.size() > drawnCharacters)
            return QStyledItemDelegate::displayText(text.first(drawnCharacters), locale) + QChar(0x2026);
    }
    return QStyledItemDelegate::displayText(value, locale);
}

QString StringsItemDelegate::toolTip(const QModelIndex &index) const
{
    const QString label = index.data(Qt::DisplayRole).toString();
    const QString note = SiteRecord::noteOf(index.data(TreeModel::ExtraTextRole).toString());
    QString tip = label.size() > drawnCharacters ? toolTipFor(label) : QString();
    if (note.isEmpty())
        return tip;
    // A note in its own paragraph, as plain text: it is the user's, never markup.
    tip += (tip.isEmpty() ? QString() : QStringLiteral("\n\n")) + QStringLiteral("Note: ") + toolTipFor(note);
    return Qt::convertFromPlainText(tip);
}

bool StringsItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip) {
        const QString tip = toolTip(index);
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void StringsItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A line edit keeps 32,767 characters unless told otherwise: a longer label would be cut, and
    // the cut saved, by just opening and closing the editor.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(
                int(qBound(qsizetype(line->maxLength()), index.data(Qt::EditRole).toString().size(),
                           qsizetype(std::numeric_limits<int>::max()))));
    QStyledItemDelegate::setEditorData(editor, index);
}

void StringsItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    // An editor closed without typing is no edit: committing its text could still change the label,
    // since the model keeps a label as the file can hold it (no space at its end, no controls).
    if (const auto *line = qobject_cast<const QLineEdit *>(editor); line && !line->isModified())
        return;
    const QString text = editor->metaObject()->userProperty().read(editor).toString();
    if (StringsFile::firstCharacterAboveLatin1(text)) {
        refused = true;
        emit const_cast<StringsItemDelegate *>(this)->editRefused(index, text);
        return;
    }
    if (labelSink)
        refused = !labelSink(index, text);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

bool StringsItemDelegate::commitAndClose(QWidget *editor)
{
    refused = false;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

std::pair<qsizetype, qsizetype> StringsItemDelegate::refusedSpan(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() <= 0xFF)
            continue;
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        return {i, pair ? 2 : 1};
    }
    return {text.size(), 0};
}

void StringsItemDelegate::editAgain(const QModelIndex &index, const QString &text)
{
    auto *view = qobject_cast<QAbstractItemView *>(parent());
    if (!view || !index.isValid())
        return;
    view->setCurrentIndex(index);
    view->setFocus(Qt::OtherFocusReason);
    view->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    if (!editor)
        return;
    editor->setText(text);
    editor->setModified(true); // the user's own text, to be committed as typed
    const auto [start, length] = refusedSpan(text);
    editor->setSelection(int(start), int(length));
}

void StringsItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const QString extraText = index.data(TreeModel::ExtraTextRole).toString();
    const SiteRecord::Kind kind = siteKind ? siteKind(extraText) : SiteRecord::read(extraText).kind;
    if (SiteRecord::followsWindow(kind)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The label in the row less the mark's square, the row's background under the mark.
    const int side = option.rect.height();
    QStyleOptionViewItem label = option;
    label.rect.setRight(option.rect.right() - side);
    QStyledItemDelegate::paint(painter, label, index);
    QStyleOptionViewItem rest = option;
    initStyleOption(&rest, index);
    rest.rect.setLeft(label.rect.right() + 1);
    rest.text.clear();
    rest.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &rest, painter, widget);

    const QRect box(option.rect.right() - side + 1, option.rect.top(), side, side);
    if (kind != SiteRecord::Kind::Valid) {
        SymbolIcons::warning().paint(painter, box.adjusted(2, 2, -2, -2));
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(markColour(option));
    const qreal radius = side / 6.0;
    painter->drawEllipse(QRectF(box).center(), radius, radius);
    painter->restore();
}
