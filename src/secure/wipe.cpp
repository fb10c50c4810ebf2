#include "secure/wipe.h"

#include <cstring>

// explicit_bzero: a store the optimiser may not drop, although the memory is freed next. The whole
// allocation is written, since an edit that shortened the text leaves its old tail past the end.
// A buffer that another string still shares is not written (that would change the other string,
// and detaching first would only make one more copy): the last holder is the one to wipe it.

void wipe(QString &secret)
{
    if (secret.isDetached())
        explicit_bzero(secret.data(), size_t(secret.capacity()) * sizeof(QChar));
    secret.clear();
}

void wipe(QByteArray &secret)
{
    if (secret.isDetached())
        explicit_bzero(secret.data(), size_t(secret.capacity()));
    secret.clear();
}
