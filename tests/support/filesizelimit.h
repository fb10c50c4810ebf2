#pragma once

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs work() in a child process that may write files of at most limit bytes (SIGXFSZ ignored, so a
// write past the limit fails with EFBIG instead of killing the child), and returns its exit code.
// This makes writes fail part-way without root or a full disk.
template<class Work>
int runWithFileSizeLimit(rlim_t limit, Work work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        _exit(work());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
