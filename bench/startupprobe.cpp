// Starts a program and prints how long it took from the fork to its first top-level window being
// mapped on the X server, in milliseconds of the wall clock and of the processor time its threads had
// used by then (which a busy machine does not stretch); then, after the window has been idle for a
// while, its resident memory (VmRSS, kB). The program is killed afterwards.
// Usage: startupprobe IDLE_MS PROGRAM [ARGS...]; STARTUPPROBE_SMAPS=FILE also keeps its smaps there.
// With no window manager a top-level window is a child of the root window, so a MapNotify on the
// root's substructure is the moment it becomes visible; no polling, nothing added to the timing.
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

long residentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// The processor time of all the process's threads so far (schedstat's first field, in ns).
double processorMilliseconds(pid_t pid)
{
    double total = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long nanoseconds = 0;
        if (schedstat >> nanoseconds)
            total += static_cast<double>(nanoseconds) / 1e6;
    }
    return total;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IDLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 64;
    }
    const int idleMs = std::atoi(argv[1]);

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "startupprobe: no X server (DISPLAY)\n");
        return 69;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // The selection is in place on the server before the program starts.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    double startupMs = -1;
    double processorMs = -1;
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            startupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                .count();
            processorMs = processorMilliseconds(pid);
            break;
        }
    }
    xcb_disconnect(connection);

    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    const long rss = residentKilobytes(pid);
    if (const char *smapsTo = std::getenv("STARTUPPROBE_SMAPS")) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
        std::ofstream(smapsTo) << in.rdbuf();
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (startupMs < 0 || rss < 0)
        return 1;
    std::printf("%.1f %.1f %ld\n", startupMs, processorMs, rss);
    return 0;
}
