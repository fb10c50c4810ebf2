#pragma once

#include "derive/fingerprint.h"

#include <QObject>
#include <QTimer>

#include <optional>

class FingerprintStrip;
class LatestWorker;
class QAction;
class QLineEdit;

// Shows the fingerprint of the master password at the trailing end of its field, and a warning at
// the leading end when some of its characters count as "?". The symbols are computed on a worker
// thread a moment after the typing stops; the GUI thread never waits for them.
class PasswordFingerprint : public QObject
{
    Q_OBJECT

public:
    static constexpr int debounceMilliseconds = 400;

    explicit PasswordFingerprint(QLineEdit *field);

    // Greedy word wrap at `columns` characters a line: the toolkit shows a plain tool tip as one line
    // however long it is.
    static QString wrapped(const QString &text, int columns = 60);
    // Whether characters above U+00FF count as "?" for the password Make makes now: not for a site on
    // the stretched scheme, which takes the master password as it is.
    void setQuestionMarksCount(bool count);

signals:
    // The symbols of the field's current text are on show.
    void symbolsShown(const Fingerprint::Symbols &symbols);

private:
    void handleTextChanged(const QString &text);
    void startComputing();
    void showResult(const Fingerprint::Symbols &symbols);
    void showSymbols();

    QLineEdit *field;
    QAction *questionMarksAction;
    FingerprintStrip *strip;
    bool questionMarksCount = true;
    QTimer debounce;
    std::optional<Fingerprint::Symbols> shown;
    // Every change of the text cancels it: a result computed for an older value is dropped.
    LatestWorker *worker;
};
