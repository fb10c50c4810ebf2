#pragma once

class QString;
class QWidget;

// What Morlix tells the accessibility bus beyond what Qt's widgets say by themselves. Every event
// Qt sends passes one filter, installed with the first call below: it keeps secrets and noise off
// the bus, whatever a screen reader or another program listening there does with them.
namespace Accessibility {

// Text events of `widget` (inserted, removed, replaced text) carry its mask character in place of
// each character: the bus learns that the text changed and by how much, never what was typed.
void maskText(QWidget *widget);
// No event of `widget` reaches the bus, for a widget whose news another widget says in words (a
// progress bar's percentages under a line that says what is counting down).
void silence(QWidget *widget);
// Tells screen readers that something happened, without moving the focus: `text` becomes
// `speaker`'s accessible description, and an alert from `speaker` follows. Qt 6.4 has no
// announcement event of its own.
void announce(QWidget *speaker, const QString &text);

} // namespace Accessibility
