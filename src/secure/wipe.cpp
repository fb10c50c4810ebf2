#include "secure/wipe.h"

#include <cstring>

// explicit_bzero: a store the optimiser may not drop, although the memory is freed next. The whole
// allocation is written, since an edit that shortened the text leaves its old tail past the end.
// A buffer that another string still shares is not written (that would change the other string,
// and detaching first would only make one more copy): the last holder is the one to wipe it.

// capacity() counts the room before data() too (left by a removal at the front): only what follows
// data() is written.
void wipe(QString &secret)
{
    if (secret.isDetached()) {
        const qsizetype room = secret.capacity() - secret.data_ptr().freeSpaceAtBegin();
        explicit_bzero(secret.data(), size_t(room) * sizeof(QChar));
    }
    secret.clear();
}

void wipe(QByteArray &secret)
{
    if (secret.isDetached()) {
        const qsizetype room = secret.capacity() - secret.data_ptr().freeSpaceAtBegin();
        explicit_bzero(secret.data(), size_t(room));
    }
    secret.clear();
}

void wipeShared(const QString &secret)
{
    // Text held in read-only memory (a literal, raw data) has no buffer of its own to overwrite.
    if (secret.isEmpty() || !secret.data_ptr().isMutable())
        return;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the shared buffer is the point
    explicit_bzero(const_cast<QChar *>(secret.constData()), size_t(secret.size()) * sizeof(QChar));
}
