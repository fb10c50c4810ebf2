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
