#pragma once

#include "io/fileerror.h"

#include <QString>

#include <variant>

// Where a chain of links ends, and the last link of the chain, to name it when nothing is there.
struct LinkEnd
{
    QString path;
    QString lastLink; // empty when fileName is no link
    QString lastTarget; // what the last link holds, as written in it
};

// Follows fileName's links as the kernel's protected_symlinks rule would in a shared folder, at
// every hop: only a link that this user or root owns. Another user's link could point a save or a
// read at any file this user may write or read (their ~/.bashrc, as seen in a 0777 folder). What is
// at the end, or why nothing is, is for the caller to find out.
std::variant<LinkEnd, FileError> followOwnLinks(const QString &fileName);

// A save does not create through a link that leads nowhere: whoever made it chose the place.
FileError danglingLink(const LinkEnd &end);
