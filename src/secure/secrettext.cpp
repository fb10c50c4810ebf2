/*
 * Keeps the text in one shared Own, whose destructor wipes it.
 */
#include "secure/secrettext.h"

#include "secure/wipe.h"

struct SecretText::Own
{
    // Building from pointer and length copies the characters, so the buffer is unshared and wipe()
    // overwrites it.
    explicit Own(const QString &from) : text(from.constData(), from.size()) { }
    ~Own() { wipe(text); }
    Own(const Own &) = delete;
    Own &operator=(const Own &) = delete;

    QString text;
};

SecretText::SecretText(const QString &text) : own(std::make_shared<const Own>(text)) { }

const QString &SecretText::text() const
{
    static const QString none;
    return own ? own->text : none;
}
