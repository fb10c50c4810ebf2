#pragma once

// What both programs do when an allocation fails where nothing can go on safely.
constexpr int exitOutOfMemory = 70; // EX_SOFTWARE

// Says so on standard error and ends the process at once with exitOutOfMemory. Writes with write(2)
// from a text of its own, since there is no memory to build one; runs no destructors, which could
// need memory too. Every save replaces a file whole, so no file is left half-written.
[[noreturn]] void endOutOfMemory(const char *program);
