// supervise.h -- runs a program and every process it starts, to their end
#pragma once

#include "scripts/launcher/verdict.h"

#include <string>
#include <vector>

namespace launcher {

// Starts argv[0] (a path, or a name looked up in PATH) with argv, the
// variable OS_RUN_RECORD naming a record of this run, and waits until it and
// every process started below it have ended: this process takes over each
// one whose parent ends first (a restarted instance) and reaps it. The run's
// processes are a process group of their own: a signal that asks this
// process to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT; from the terminal or from
// kill) is passed on to them, and this one goes on waiting until every one
// has ended. Answers what the run came to, for judge(); a program that cannot
// be started is said on stderr and ends with status 127.
Run supervise(const std::vector<std::string>& argv);

} // namespace launcher
