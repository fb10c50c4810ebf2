#pragma once

#include "derive/fingerprint.h"

#include <QWidget>

#include <optional>

class QLineEdit;

// The fingerprint at the trailing end of the password field: the caption "Fingerprint:" and the
// three symbols, as tall as the field's text area (at least 16 pixels), so they grow with the font.
// The field's text stops before it. Black is drawn black on any palette, with a light outline on a
// dark one, so the names always say what is drawn.
class FingerprintStrip : public QWidget
{
    Q_OBJECT

public:
    explicit FingerprintStrip(QLineEdit *field);

    // Nothing shown; the symbols; or grey dots while they are computed.
    void showNothing();
    void showSymbols(const Fingerprint::Symbols &shown);
    void showPending();
    // A warning sign for the symbols, and why there are none, when they could not be computed.
    void showProblem(const QString &problem);

    // What each symbol stands for, as a screen reader reads it; empty while nothing shows.
    QStringList names() const { return shownNames; }
    // Where symbol i (0 .. 2) is drawn, in this widget.
    QRect symbolRect(int i) const;
    static QString caption() { return QStringLiteral("Fingerprint:"); }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int symbolSide() const;
    QFont captionFont() const;
    void place();
    void announce();

    QLineEdit *field;
    std::optional<Fingerprint::Symbols> symbols;
    QStringList shownNames;
    bool failed = false;
};
