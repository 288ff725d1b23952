// supervise.cpp -- the run's processes started, taken over and reaped
#include "scripts/launcher/supervise.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher {

namespace {

volatile sig_atomic_t g_interrupted = 0;

void note_interrupt(int)
{
    g_interrupted = 1;
}

// The record lives in memory and goes with this process, whatever ends it;
// the run's processes open it by its name under /proc.
int make_record(std::string& path)
{
    int fd = memfd_create("run-record", MFD_CLOEXEC);
    if (fd >= 0)
        path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
    return fd;
}

std::string read_record(int fd)
{
    std::string text;
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n)
        text.append(buffer, size_t(n));
    return text;
}

// The name the system keeps for a process that has ended and is not yet
// reaped (its command line is gone by then).
std::string process_name(pid_t pid)
{
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
    return name;
}

} // namespace

Run supervise(const std::vector<std::string>& argv)
{
    Run run;
    run.program = argv.at(0);
    for (size_t i = 1; i < argv.size(); i++)
        run.arguments += (i > 1 ? " " : "") + argv[i];
    // An instance whose parent ends comes here rather than to the system's
    // first process, so that this process can wait for it and hear its end.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::string record_path;
    int record = make_record(record_path);
    // Ctrl+C reaches every process of the run from the terminal: the run's
    // processes end (or close) by it and this one waits for them, as a shell
    // waits for its command. Where interrupts were ignored they stay so.
    struct sigaction interrupt
    {};
    sigaction(SIGINT, nullptr, &interrupt);
    if (interrupt.sa_handler != SIG_IGN)
    {
        interrupt.sa_handler = note_interrupt;
        interrupt.sa_flags = 0;
        sigemptyset(&interrupt.sa_mask);
        sigaction(SIGINT, &interrupt, nullptr);
    }
    std::fflush(nullptr);
    pid_t first = fork();
    if (first == 0)
    {
        if (!record_path.empty())
            setenv("OS_RUN_RECORD", record_path.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    if (first < 0)
    {
        std::fprintf(stderr, "cannot start %s: %s\n", run.program.c_str(), std::strerror(errno));
        run.reaped.push_back({0, {false, 127}, {}});
        return run;
    }
    run.first_pid = int(first);
    for (;;)
    {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) < 0)
        {
            if (errno == EINTR)
                continue;
            break; // no process of the run is left
        }
        Reaped reaped{int(info.si_pid), {}, process_name(info.si_pid)};
        int status = 0;
        while (waitpid(info.si_pid, &status, 0) < 0 && errno == EINTR)
        {}
        reaped.end = end_from_wait_status(status);
        run.reaped.push_back(reaped);
    }
    run.interrupted = g_interrupted != 0;
    run.record = parse_record(read_record(record));
    if (record >= 0)
        close(record);
    return run;
}

} // namespace launcher
