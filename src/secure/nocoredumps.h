#pragma once

// A crashed or signalled process must not leave its memory on disk: the master password and the
// passwords made from it are in there. Call first thing in main(), before any secret is read.
// Also keeps other processes of the same user from reading the memory (ptrace, /proc/PID/mem).
// False if either step failed; the process runs on regardless.
bool preventCoreDumps();
