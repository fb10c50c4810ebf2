/*
 * Makes and compares versions by kind before bytes, so a missing file and an empty one differ
 * although both hold no bytes.
 */
#include "io/fileversion.h"

FileVersion FileVersion::missing()
{
    FileVersion version;
    version.kind = Kind::Missing;
    return version;
}

FileVersion FileVersion::of(const QByteArray &bytes)
{
    FileVersion version;
    version.kind = Kind::Contents;
    version.bytes = bytes;
    return version;
}

FileVersion FileVersion::unknown()
{
    return {};
}

bool FileVersion::matches(const FileVersion &other) const
{
    return kind != Kind::Unknown && kind == other.kind && bytes == other.bytes;
}
