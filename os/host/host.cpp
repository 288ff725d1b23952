// host.cpp -- choosing the back end and the environment helpers
#include "os/host/backends_private.h"
#include "os/host/headless/headless_backend.h"
#include "os/host/headless/player.h"
#include "os/base/utf.h"
#include "os/testing/host.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace os::host {

namespace {

// g_backend_lock guards g_default and g_installed; every function here that reads or changes
// either one takes it first.
std::mutex g_backend_lock;
std::unique_ptr<Backend> g_default;
// A back end installed by set_backend wins over g_default, which stays owned here but unused until
// set_backend(nullptr).
Backend* g_installed = nullptr;

// OS_BACKEND names the back end; without it a machine with no display runs
// headless and one with a display opens a window.
std::string chosen_backend_name()
{
    std::string name = env("OS_BACKEND");
    if (!name.empty())
    {
        return name;
    }
    // Both variables must be unset or empty for headless: a set DISPLAY with an empty
    // WAYLAND_DISPLAY still gives sdl.
    if (env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty())
    {
        return "headless";
    }
    return "sdl";
}

std::unique_ptr<Backend> make_default_backend()
{
    std::string name = chosen_backend_name();
    if (name == "headless")
    {
        return make_headless_backend();
    }
    if (name == "sdl")
    {
        return make_sdl_backend();
    }
    // An unknown name ends the process with status 2, the same status as a refused script.
    fprintf(stderr, "OS_BACKEND=%s is not a back end; use headless or sdl\n", name.c_str());
    exit(2);
}

} // namespace

Backend& backend()
{
    std::lock_guard<std::mutex> hold(g_backend_lock);
    if (g_installed)
    {
        return *g_installed;
    }
    if (!g_default)
    {
        // Made once, under the lock, so threads that ask at the same time share one back end; the
        // lock stays held while its constructor runs.
        g_default = make_default_backend();
    }
    return *g_default;
}

namespace {

// The back end in use, without making one.
Backend* existing_backend()
{
    std::lock_guard<std::mutex> hold(g_backend_lock);
    // Lets the ending functions ask the back end without opening a window just to be asked.
    return g_installed ? g_installed : g_default.get();
}

} // namespace

void begin_program()
{
    std::string path = env("OS_SCRIPT");
    int64_t script_frame_ms = -1;
    // The script is read and parsed before any back end exists, so a malformed one ends the run
    // before a window opens; fflush(nullptr) is needed because _exit flushes no stdio buffers.
    if (!path.empty())
    {
        std::vector<script::Command> commands;
        std::string error;
        if (!script::read_script(path, commands, error))
        {
            fprintf(stderr, "%s\nThe script is refused; the program is not started.\n", error.c_str());
            fflush(nullptr);
            _exit(2);
        }
        // A negative length leaves OS_FRAME_MS to decide below.
        script_frame_ms = script::frame_length(commands);
    }
    // Calling backend() here makes the default back end; for sdl or a test back end the cast is
    // null and neither setting applies.
    auto* headless = dynamic_cast<headless::HeadlessBackend*>(&backend());
    if (headless && path.empty())
    {
        // A value that is not a number parses as 0.
        headless->limit_unscripted_run(strtoull(env("OS_RUN_LIMIT_MS", "60000").c_str(), nullptr, 10));
    }
    if (headless)
    {
        // A script's own frame length wins: its input was timed with it.
        headless->set_frame_cost(script_frame_ms >= 0
                                     ? uint32_t(script_frame_ms)
                                     : uint32_t(strtoul(env("OS_FRAME_MS", "20").c_str(), nullptr, 10)));
    }
}

int end_program(int status)
{
    Backend* current = existing_backend();
    if (!current)
    {
        return status;
    }
    std::vector<MissedShot> missed = current->missed_shots();
    for (auto& shot : missed)
    {
        fprintf(stderr, "screenshot %s: %s\n", shot.path.c_str(),
                shot.unwritten ? "could not be written" : "not taken, the program ended before the script reached it");
        record_run({"shot", std::to_string(getpid()), shot.unwritten ? "unwritten" : "unreached", shot.path});
    }
    // Status 3 replaces only a successful status: 0 with one missed shot gives 3, while 1 stays 1.
    return missed.empty() || status != 0 ? status : 3;
}

void record_run(const std::vector<std::string>& fields)
{
    std::string path = env("OS_RUN_RECORD");
    if (path.empty())
    {
        return;
    }
    std::string line;
    for (size_t i = 0; i < fields.size(); i++)
    {
        line += i > 0 ? "\t" : "";
        for (char c : fields[i])
        {
            // Example: fields {"shot", "12", "unreached", "a\tb.png"} become
            // "shot\t12\tunreached\ta b.png\n", one record per line.
            line += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        }
    }
    line += '\n';
    // No O_CREAT, so a missing file drops the record; O_APPEND with a single write keeps each line
    // whole.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
    {
        return;
    }
    ssize_t written = write(fd, line.data(), line.size());
    (void)written; // a record that cannot be written leaves the launcher less to say, nothing more
    close(fd);
}

bool outlive_children()
{
    Backend* current = existing_backend();
    return current && current->outlive_children();
}

void forget_backend()
{
    std::unique_ptr<Backend> made;
    {
        std::lock_guard<std::mutex> hold(g_backend_lock);
        // The back end is moved out under the lock and destroyed when `made` leaves scope, after
        // the lock is released.
        made = std::move(g_default);
        g_installed = nullptr;
    }
}

void set_backend(Backend* replacement)
{
    std::lock_guard<std::mutex> hold(g_backend_lock);
    // g_default is kept, so setting nullptr goes back to the default made earlier, or makes it on
    // the next backend().
    g_installed = replacement;
}

std::string env(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    // A variable that is set but empty gives "", not the fallback.
    return value ? std::string(value) : std::string(fallback);
}

int default_box_answer(UINT flags)
{
    // Each case answers the id that box_buttons gives its first button, the one Return picks; sets
    // 0 and 1 answer 1.
    switch (flags & 0xF)
    {
    case 2: // abort, retry, ignore
        return 3;
    case 3: // yes, no, cancel
    case 4: // yes, no
        return 6;
    case 5: // retry, cancel
        return 4;
    default:
        return 1;
    }
}

void report_box(const std::u16string& caption, const std::u16string& text, int answer)
{
    fprintf(stderr, "message box \"%s\": %s -> %d\n", utf::utf8(caption).c_str(), utf::utf8(text).c_str(), answer);
}

std::vector<std::pair<std::string, std::string>> child_environment()
{
    // Uses backend(), so it may make one; the base class hands over nothing.
    return backend().handover_environment();
}

bool Backend::screenshot(const std::string& path)
{
    return write_screen_png(screen(), path);
}

std::vector<std::pair<std::string, std::string>> Backend::handover_environment()
{
    return {};
}

} // namespace os::host
