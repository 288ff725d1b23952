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

// The signals that ask a run to end: from the terminal (Ctrl+C, Ctrl+\, a
// closed terminal) or from kill.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t g_first_ending_signal = 0;
volatile sig_atomic_t g_ending_signals = 0; // a bit for each one had
volatile sig_atomic_t g_run_group = 0;

// The run's processes are a process group of their own, which the terminal
// does not reach: a signal that asks this process to end goes on to them, so
// that they end by it and this one still waits for each.
void pass_on(int signal)
{
    if (g_first_ending_signal == 0)
        g_first_ending_signal = signal;
    g_ending_signals = g_ending_signals | 1 << signal;
    if (g_run_group > 0)
        kill(-pid_t(g_run_group), signal);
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
    // Until the run's group is known, a signal waits. Where one was ignored
    // it stays so, for the run's processes too.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int signal : kEndingSignals)
        sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &before);
    for (int signal : kEndingSignals)
    {
        struct sigaction action
        {};
        sigaction(signal, nullptr, &action);
        if (action.sa_handler == SIG_IGN)
            continue;
        action.sa_handler = pass_on;
        action.sa_flags = 0;
        action.sa_mask = ending;
        sigaction(signal, &action, nullptr);
    }
    std::fflush(nullptr);
    pid_t first = fork();
    if (first == 0)
    {
        setpgid(0, 0);
        for (int signal : kEndingSignals)
            if (struct sigaction action{}; sigaction(signal, nullptr, &action) == 0 && action.sa_handler == pass_on)
                std::signal(signal, SIG_DFL);
        sigprocmask(SIG_SETMASK, &before, nullptr);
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
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return run;
    }
    setpgid(first, first); // also here, so that the group exists before a signal is passed on
    g_run_group = first;
    sigprocmask(SIG_SETMASK, &before, nullptr);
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
    g_run_group = 0;
    const int first_signal = g_first_ending_signal;
    const int signals = g_ending_signals;
    if (first_signal != 0)
        run.ending_signals.push_back(first_signal);
    for (int signal : kEndingSignals)
        if (signal != first_signal && (signals & 1 << signal))
            run.ending_signals.push_back(signal);
    run.record = parse_record(read_record(record));
    if (record >= 0)
        close(record);
    return run;
}

} // namespace launcher
