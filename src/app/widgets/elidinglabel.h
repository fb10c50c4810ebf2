#pragma once

#include <QLabel>

// A one-line plain-text label that ends in "…" when its text is wider than the label, instead of
// being cut mid-letter. text() and the accessible name stay whole; give the whole text to the
// tooltip when it can be cut.
class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    // Whether the label shows less than its whole text now.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize minimumSizeHint() const override;
};
