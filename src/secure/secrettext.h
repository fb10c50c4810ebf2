#pragma once

#include <QString>

#include <memory>

// A secret's own copy of a text, for a closure or another thread: a plain QString copy would share
// the buffer of the text it came from, which its last holder frees unwiped. Copies of a SecretText
// share one buffer, wiped when the last of them goes.
class SecretText
{
public:
    SecretText() = default;
    explicit SecretText(const QString &text);

    const QString &text() const;

private:
    struct Own;
    std::shared_ptr<const Own> own;
};
