// run_launcher.cpp -- scripts/run's last step: the program run to its end
//   run_launcher [--name NAME] [--last-shot PATH] -- PROGRAM [ARGS...]
// Runs PROGRAM with ARGS and waits for it and every instance it restarted;
// says on stderr how each instance that failed ended, and ends with the
// run's status (supervise.h, verdict.h). --last-shot names the screenshot the
// run's input takes last, which NAME's run is told about.
#include "scripts/launcher/supervise.h"
#include "scripts/launcher/verdict.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    std::string name;
    std::string last_shot;
    int at = 1;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; at += 2)
    {
        if (at + 1 < argc && std::strcmp(argv[at], "--name") == 0)
            name = argv[at + 1];
        else if (at + 1 < argc && std::strcmp(argv[at], "--last-shot") == 0)
            last_shot = argv[at + 1];
        else
            break;
    }
    if (at + 1 >= argc || std::strcmp(argv[at], "--") != 0)
    {
        std::fprintf(stderr, "usage: run_launcher [--name NAME] [--last-shot PATH] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    launcher::Run run = launcher::supervise(std::vector<std::string>(argv + at + 1, argv + argc));
    run.name = name.empty() ? run.program : name;
    run.last_shot = last_shot;
    struct stat info;
    run.last_shot_written = !last_shot.empty() && stat(last_shot.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    launcher::Verdict verdict = launcher::judge(run);
    for (const std::string& line : verdict.lines)
        std::fprintf(stderr, "%s\n", line.c_str());
    return verdict.status;
}
