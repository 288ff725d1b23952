// warn.cpp -- one line on stderr per distinct unsupported call or flag
#include "os/base/warn.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace os {

namespace {

std::mutex g_lock;
std::set<std::string> g_given;

} // namespace

bool warn_once(const char* module, const char* what)
{
    // The composed line, not the module and text pair, is the set key, and it is also exactly what
    // gets printed.
    std::string line = std::string("os/") + module + ": " + what;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // insert's second member is false when the line was already recorded; the lock ends before
        // printing.
        if (!g_given.insert(line).second)
            return false;
    }
    const char* quiet = getenv("OS_QUIET");
    // Only printing depends on OS_QUIET; the line was already recorded, so warnings_given counts
    // it either way.
    if (!quiet || !*quiet || *quiet == '0')
        fprintf(stderr, "%s\n", line.c_str());
    return true;
}

void forget_warnings()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_given.clear();
}

int warnings_given()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return int(g_given.size());
}

} // namespace os
