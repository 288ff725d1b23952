// verdict.cpp -- the run record read, and the run's processes judged
#include "scripts/launcher/verdict.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/wait.h>

namespace launcher {

namespace {

// Gives one field more than there are separators, empty ones included: "a\tb\t" splits into "a",
// "b" and "", and an empty line into one empty field.
std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
        fields.push_back(line.substr(start, at - start));
    fields.push_back(line.substr(start));
    return fields;
}

// A whole number of the record, or nothing.
std::optional<int> number(const std::string& text)
{
    // Only plain digits, at most nine, so atoi stays in int's range (999999999 fits); a sign, a
    // space or an eleven-digit pid gives nothing.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::atoi(text.c_str());
}

// One process of the run as judge sees it; end stays empty when neither the record nor the
// launcher's reaping says how it ended.
struct Instance
{
    int pid = 0;
    bool started_by_the_run = true; // named by the launcher or the record
    std::string program;
    std::string arguments;
    std::string name;
    std::optional<End> end;
};

std::string base_name(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Expects end to be set, which judge checks first. For example "/play/Program Files/Game/Game"
// with "ARG:scoreboard", pid 101 and a SIGSEGV end gives "Game ARG:scoreboard (process 101) was
// killed by signal 11 (SIGSEGV)".
std::string describe(const Instance& instance)
{
    std::string who;
    if (!instance.started_by_the_run)
        who = "process " + std::to_string(instance.pid) +
              (instance.name.empty() ? "" : " (\"" + instance.name + "\")") +
              ", which the run's programs did not start through the platform,";
    else
        who = base_name(instance.program) + (instance.arguments.empty() ? "" : " " + instance.arguments) +
              " (process " + std::to_string(instance.pid) + ")";
    const End& end = *instance.end;
    if (!end.signalled)
        return who + " ended with status " + std::to_string(end.code);
    // glibc's sigabbrev_np gives the name without its SIG prefix, or null for a number it does not
    // know, in which case the bracket is left out.
    const char* abbreviation = sigabbrev_np(end.code);
    return who + " was killed by signal " + std::to_string(end.code) +
           (abbreviation ? std::string(" (SIG") + abbreviation + ")" : std::string());
}

// The order built here is the order judge names failures in and takes the status from: the first
// pid, then the record's starts in written order (a pid already listed is not added again), then
// reaped pids with no start line, in reap order.
std::vector<Instance> instances_of(const Run& run)
{
    std::vector<Instance> instances;
    auto find = [&](int pid) {
        return std::find_if(instances.begin(), instances.end(), [&](const Instance& i) { return i.pid == pid; });
    };
    instances.push_back({run.first_pid, true, run.program, run.arguments, {}, {}});
    for (const Record::Start& start : run.record.starts)
        if (find(start.pid) == instances.end())
            instances.push_back({start.pid, true, start.program, start.arguments, {}, {}});
    // Record ends only fill in processes already listed; an end for a pid with no start line
    // counts only if the launcher reaped that pid as well.
    for (auto& [pid, end] : run.record.ends)
        if (auto it = find(pid); it != instances.end())
            it->end = end;
    // What the launcher reaped itself it knows best.
    for (const Reaped& reaped : run.reaped)
    {
        auto it = find(reaped.pid);
        if (it == instances.end())
        {
            // A reaped process with no start line is marked as not started by the run and keeps
            // the name the system gave it.
            instances.push_back({reaped.pid, false, {}, {}, reaped.name, {}});
            it = instances.end() - 1;
        }
        it->end = reaped.end;
    }
    return instances;
}

} // namespace

// A status that is neither an exit nor a signal, such as a stopped process, reads as a clean exit.
End end_from_wait_status(int status)
{
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

Record parse_record(const std::string& text)
{
    Record record;
    std::vector<std::string> lines = split(text, '\n');
    // split always gives at least one field, so this never pops an empty vector; for "" nothing
    // remains, and for text ending in a line break only the empty tail goes.
    lines.pop_back(); // after the last line break: nothing, or a line cut short
    for (const std::string& line : lines)
    {
        std::vector<std::string> fields = split(line, '\t');
        // A tab inside the arguments makes five fields, so such a line is skipped like any other
        // that is not of the record's form.
        if (fields.size() != 4)
            continue;
        std::optional<int> pid = number(fields[1]);
        if (!pid)
            continue;
        // A second end for the same pid replaces the first in the map.
        if (fields[0] == "start")
            record.starts.push_back({*pid, fields[2], fields[3]});
        else if (fields[0] == "end" && (fields[2] == "exit" || fields[2] == "signal") && number(fields[3]))
            record.ends[*pid] = {fields[2] == "signal", *number(fields[3])};
        else if (fields[0] == "shot" && (fields[2] == "unwritten" || fields[2] == "unreached"))
            record.shots.push_back({*pid, fields[2] == "unwritten", fields[3]});
    }
    return record;
}

Verdict judge(const Run& run)
{
    Verdict verdict;
    // True only when the last shot is missing on disk and some process recorded that exact path as
    // taken but not written.
    const bool shot_unwritten = !run.last_shot.empty() && !run.last_shot_written &&
                                std::any_of(run.record.shots.begin(), run.record.shots.end(),
                                            [&](const MissedShot& shot) {
                                                return shot.unwritten && shot.path == run.last_shot;
                                            });
    // A process whose only missed screenshot is the last one, not reached:
    // the program ended by itself before it was due.
    auto ended_before_the_last_shot = [&](int pid) {
        if (run.last_shot.empty() || run.last_shot_written || shot_unwritten)
            return false;
        bool missed = false;
        for (const MissedShot& shot : run.record.shots)
        {
            if (shot.pid != pid)
                continue;
            // Any other missed shot of this process, or the last one left unwritten, makes its
            // exit a real failure.
            if (shot.unwritten || shot.path != run.last_shot)
                return false;
            missed = true;
        }
        return missed;
    };
    const bool interrupted = !run.ending_signals.empty();
    for (const Instance& instance : instances_of(run))
    {
        // Processes with no known end, or a clean exit 0, are never named.
        if (!instance.end || *instance.end == End{false, 0})
            continue;
        const End& end = *instance.end;
        if (end.signalled &&
            std::find(run.ending_signals.begin(), run.ending_signals.end(), end.code) != run.ending_signals.end())
            continue;
        if (end == End{false, 3} && ended_before_the_last_shot(instance.pid))
            continue;
        verdict.lines.push_back((run.name.empty() ? "" : run.name + ": ") + describe(instance));
        // Only the first named instance sets the status: signal N gives 128 + N, so SIGSEGV gives
        // 139.
        if (verdict.status == 0)
            verdict.status = end.signalled ? 128 + end.code : end.code;
    }
    // With nothing named, an ending signal still gives 128 + the first one, even when every
    // process exited 0.
    if (verdict.status == 0 && interrupted)
        verdict.status = 128 + run.ending_signals.front();
    if (run.last_shot.empty())
        return verdict;
    // Of the outcomes below, the "ended by itself" line needs a status of 0, and the "no last
    // screen" line is left out of an interrupted run.
    if (run.last_shot_written)
        verdict.lines.push_back(run.name + "'s last screen: " + run.last_shot);
    else if (shot_unwritten)
    {
        verdict.lines.push_back(run.name + "'s last screen could not be written to " + run.last_shot);
        // A file that could not be written fails the run with 3 only when no instance has already
        // set a status.
        if (verdict.status == 0)
            verdict.status = 3;
    }
    else if (verdict.status == 0)
        verdict.lines.push_back(run.name + " ended by itself before its last screen was due; no last screen was kept");
    else if (!interrupted)
        verdict.lines.push_back("no last screen of " + run.name + " was kept");
    return verdict;
}

} // namespace launcher
