/*
 * Draws a caption and a row of symbols inside the right end of a line edit and keeps the typed
 * text clear of them. The show methods each set the state (symbols, pending, failed or nothing),
 * then show or hide the strip, and only then call place(), which reads that visibility to set the
 * geometry and the field's right text margin. An event filter on the field repeats the placing
 * when its size or font changes. Painting and tooltips share symbolRect(), so the tip matches the
 * symbol under the pointer.
 */
#include "app/secret/fingerprintstrip.h"

#include "app/widgets/symbolicons.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

constexpr int minimumSide = 16;
constexpr int gap = 2; // between the caption and the symbols, and between symbols

// Lightness runs from 0 to 255, so the darker half counts as dark: a base of 32 is dark, a white
// one of 255 is not.
bool isDark(const QWidget *widget)
{
    return widget->palette().color(QPalette::Base).lightness() < 128;
}

} // namespace

FingerprintStrip::FingerprintStrip(QLineEdit *field) : QWidget(field), field(field)
{
    setObjectName(QStringLiteral("fingerprintStrip"));
    // As a child of the line edit, the strip would otherwise inherit its text cursor.
    setCursor(Qt::ArrowCursor);
    field->installEventFilter(this);
    hide();
}

QFont FingerprintStrip::captionFont() const
{
    QFont font = field->font();
    font.setPointSizeF(font.pointSizeF() * 0.85); // a caption, not text to read first
    return font;
}

int FingerprintStrip::symbolSide() const
{
    // The field's text area: the field without its frame.
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    // A field 30 high with a frame of 2 gives 26; one 18 high would give 14 and gets the minimum
    // of 16.
    return std::max(minimumSide, field->height() - 2 * frame);
}

QSize FingerprintStrip::sizeHint() const
{
    const int side = symbolSide();
    const int captionWidth = QFontMetrics(captionFont()).horizontalAdvance(caption());
    return {captionWidth + gap + Fingerprint::symbolCount * (side + gap), side};
}

// Counts back from the right edge, leaving one gap there. With a side of 16, a caption 60 wide and
// three symbols, the strip is 60 + 2 + 3 * 18 = 116 wide, and the symbols start at 62, 80 and 98,
// the last ending at 114.
QRect FingerprintStrip::symbolRect(int i) const
{
    const int side = symbolSide();
    const int right = width() - gap;
    return {right - (Fingerprint::symbolCount - i) * (side + gap) + gap, (height() - side) / 2, side, side};
}

void FingerprintStrip::showNothing()
{
    failed = false;
    symbols.reset();
    shownNames.clear();
    hide();
    place();
    announce();
}

void FingerprintStrip::showSymbols(const Fingerprint::Symbols &shown)
{
    failed = false;
    symbols = shown;
    shownNames.clear();
    for (const Fingerprint::Symbol &symbol : shown)
        shownNames << Fingerprint::name(symbol);
    show();
    place();
    // Needed even after place(): when the geometry stays the same, nothing else asks for a repaint
    // with the new symbols.
    update();
    announce();
}

void FingerprintStrip::showPending()
{
    failed = false;
    symbols.reset();
    shownNames = QStringList(Fingerprint::symbolCount, tr("fingerprint pending"));
    show();
    place();
    update();
    announce();
}

void FingerprintStrip::showProblem(const QString &problem)
{
    failed = true;
    symbols.reset();
    // One copy per symbol, so that the tooltip over any of them gives the problem.
    shownNames = QStringList(Fingerprint::symbolCount, problem);
    show();
    place();
    update();
    // Set directly, since announce() would join the copies and have the problem read out once for
    // each symbol.
    setAccessibleName(caption() + QLatin1Char(' ') + problem);
}

void FingerprintStrip::announce()
{
    setAccessibleName(shownNames.isEmpty()
                              ? QString()
                              : caption() + QLatin1Char(' ') + shownNames.join(QStringLiteral(", ")));
}

void FingerprintStrip::place()
{
    // The field's text ends where the strip begins.
    const QMargins margins = field->textMargins();
    // Asks whether the strip would show if the field did, so the margin is also right before the
    // window is first shown. Hidden, it gives the right margin back; the other three margins are
    // kept.
    if (!isVisibleTo(field)) {
        field->setTextMargins(margins.left(), margins.top(), 0, margins.bottom());
        return;
    }
    const QSize hint = sizeHint();
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    setGeometry(field->width() - frame - hint.width(), (field->height() - hint.height()) / 2, hint.width(),
                hint.height());
    field->setTextMargins(margins.left(), margins.top(), hint.width(), margins.bottom());
}

bool FingerprintStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        place();
    if (watched == field && event->type() == QEvent::PaletteChange)
        update();
    // The event is only observed here; the base class lets it go on to the field.
    return QWidget::eventFilter(watched, event);
}

bool FingerprintStrip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Over a symbol, its name; over the caption, what the symbols are for (the field's tip).
        const auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < Fingerprint::symbolCount; ++i) {
            // The size check covers an empty name list, when the tip falls through to the field's
            // own.
            if (symbolRect(i).contains(help->pos()) && i < shownNames.size()) {
                // Passing the rectangle makes Qt hide the tip once the pointer leaves this symbol.
                QToolTip::showText(help->globalPos(), shownNames[i], this, symbolRect(i));
                return true;
            }
        }
        QToolTip::showText(help->globalPos(), field->toolTip(), this);
        return true;
    }
    return QWidget::event(event);
}

void FingerprintStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(captionFont());
    painter.setPen(field->palette().color(QPalette::PlaceholderText));
    // The caption takes what is left of the first symbol, less one gap: 60 pixels in the example
    // at symbolRect().
    const QRect captionRect(0, 0, symbolRect(0).left() - gap, height());
    painter.drawText(captionRect, Qt::AlignRight | Qt::AlignVCenter, caption());
    const bool dark = isDark(field);
    for (int i = 0; i < Fingerprint::symbolCount; ++i) {
        // Symbols and the failed flag are never set together, as each show method sets both; with
        // neither, the symbols are still pending.
        const QIcon icon = symbols ? SymbolIcons::symbol((*symbols)[i], dark)
                : failed           ? SymbolIcons::warning()
                                   : SymbolIcons::placeholder();
        icon.paint(&painter, symbolRect(i));
    }
}
