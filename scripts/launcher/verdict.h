// verdict.h -- what a run of a program and its restarted instances came to
//
// A program that moves to another page starts itself again and ends, so one
// run is several processes. The launcher reaps those whose parent ended
// first; a parent still running reaps its own children and says how they
// ended in the run record (OS_RUN_RECORD, os/host/host.h), where each process
// also names the programs it started and the screenshots it missed. The
// verdict joins the two: the run's status and a line for each instance that
// failed, naming the instance by its command line (the page it went to).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace launcher {

// How a process ended: its exit status, or the signal that ended it.
struct End
{
    bool signalled = false;
    int code = 0;

    bool operator==(const End&) const = default;
};

// The end in the form waitpid gives it.
End end_from_wait_status(int status);

// A scripted screenshot a process of the run did not write.
struct MissedShot
{
    int pid = 0;
    bool unwritten = false; // taken, but the file could not be written; else never reached
    std::string path;
};

// What the processes of a run wrote in its record.
struct Record
{
    struct Start
    {
        int pid = 0;
        std::string program; // host path
        std::string arguments;
    };
    std::vector<Start> starts; // in the order they were written
    std::map<int, End> ends;
    std::vector<MissedShot> shots;
};

// Reads the record's lines; a line that is cut short or not of the record's
// form is passed over.
Record parse_record(const std::string& text);

// One process the launcher reaped itself.
struct Reaped
{
    int pid = 0;
    End end;
    std::string name; // the process's name as the system kept it, for one the record does not know
};

struct Run
{
    int first_pid = 0; // the process the launcher started
    std::string program;
    std::string arguments;
    std::vector<Reaped> reaped; // in the order reaped
    Record record;
    // The signals that ask a run to end which the launcher had, and passed on,
    // while it waited, the first first (Ctrl+C: SIGINT).
    std::vector<int> ending_signals;
    // The screenshot the run's input takes last, which the user was told
    // about (empty: none); whether a file holds it now; and the program's
    // name in what is said about it.
    std::string last_shot;
    bool last_shot_written = false;
    std::string name;
};

struct Verdict
{
    int status = 0;
    std::vector<std::string> lines;
};

// Every process of the run that ended other than well gets a line (after
// the run's name, when it has one), and the run the status of the first of
// them (in the order they were started; 128 + N for signal N, as a shell says
// it). A run the launcher had an ending signal for was ended by the user: a
// process ended by such a signal gets no line, and the run, where nothing
// failed, ends with 128 + N for the first of them, N, however its processes
// ended (a window's program may close by it).
// The last screenshot, when one was asked for, is named where it was
// written, or said to be missing: a run that ended before it was due ended
// by itself (the status 3 that this gives is not a failure), one whose file
// could not be written failed with status 3.
Verdict judge(const Run& run);

} // namespace launcher
