/*
 * Sends the program name and then a fixed message through one small write loop, and exits whether
 * or not standard error took them.
 */
#include "secure/outofmemory.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

void endOutOfMemory(const char *program)
{
    static const char message[] = ": out of memory; nothing was saved half-way. Close other programs and "
                                  "try again.\n";
    const auto put = [](const char *text, std::size_t length) {
        while (length > 0) {
            const ssize_t written = write(STDERR_FILENO, text, length);
            // An error or a write of nothing ends the loop, so it cannot spin before the exit.
            if (written <= 0)
                return;
            text += written;
            length -= std::size_t(written);
        }
    };
    put(program, std::strlen(program));
    put(message, sizeof message - 1);
    std::_Exit(exitOutOfMemory);
}
