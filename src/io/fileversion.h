#pragma once

#include <QByteArray>

// What a file held when it was read or written, to notice later that someone else changed it. It
// keeps the bytes themselves (shared, not copied): comparing them costs less than hashing them.
class FileVersion
{
public:
    static FileVersion missing();
    static FileVersion of(const QByteArray &bytes);
    // A file that could not be read whole: it matches no version, not even its own.
    static FileVersion unknown();

    bool isKnown() const { return kind != Kind::Unknown; }
    // The bytes of a file that was read or written whole; empty otherwise.
    QByteArray contents() const { return bytes; }
    bool matches(const FileVersion &other) const;

private:
    enum class Kind { Missing, Contents, Unknown };
    Kind kind = Kind::Unknown;
    QByteArray bytes;
};
