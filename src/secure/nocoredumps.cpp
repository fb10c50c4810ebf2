#include "secure/nocoredumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool preventCoreDumps()
{
    // Either alone leaves a way out: a non-dumpable process still dumps where the system sets
    // fs.suid_dumpable=2, and a core_pattern pipe ignores a zero limit in the kernel (handlers
    // such as systemd-coredump honour it themselves).
    const bool notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    const rlimit none{0, 0};
    const bool noCoreLimit = setrlimit(RLIMIT_CORE, &none) == 0;
    return notDumpable && noCoreLimit;
}
