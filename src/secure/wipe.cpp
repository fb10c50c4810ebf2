#include "secure/wipe.h"

#include <cstring>

void wipe(QString &secret)
{
    // explicit_bzero: a store the optimiser may not drop, although the memory is freed next.
    explicit_bzero(secret.data(), size_t(secret.size()) * sizeof(QChar));
    secret.clear();
}

void wipe(QByteArray &secret)
{
    explicit_bzero(secret.data(), size_t(secret.size()));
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
