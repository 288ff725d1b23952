// Conformance tests of waits, mutexes, events, semaphores, critical sections
// and interlocked operations.
#include "os/base/warn.h"

#include <os/process.h>
#include <os/sync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kSyncWait = 10000; // a wait that must not time out (real ms)

// Runs `body` on a thread of this layer and waits for it; answers its exit code.
DWORD run_thread(DWORD (*body)(LPVOID), LPVOID parameter)
{
    // The thread starts running at once; a null handle is only recorded, so the test carries on
    // and the wait and exit-code checks below fail as well.
    HANDLE thread = CreateThread(nullptr, 0, body, parameter, 0, nullptr);
    EXPECT_NE(thread, nullptr);
    // Waiting on the thread handle returns only after the body has returned or called ExitThread,
    // so the exit code read next is the body's final answer.
    EXPECT_EQ(WaitForSingleObject(thread, kSyncWait), WAIT_OBJECT_0);
    // A failed GetExitCodeThread leaves this at 0, and the call is also flagged by its own
    // expectation.
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    CloseHandle(thread);
    return code;
}

TEST(Mutex, RecursiveFromOneThread)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // Three zero-timeout waits by the thread that already owns the mutex all succeed, one take
    // each.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "take " << i;
    // Another thread cannot take it until every take is released.
    auto try_take = [](LPVOID m) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(m), 0); };
    // Each round first shows that another thread still times out, then drops one take. After the
    // third release no take is left.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(run_thread(try_take, mutex), (DWORD)WAIT_TIMEOUT) << "after " << i << " releases";
        EXPECT_TRUE(ReleaseMutex(mutex));
    }
    // Releasing before returning keeps this thread from ending as owner, which would abandon the
    // mutex.
    auto take_and_release = [](LPVOID m) -> DWORD {
        DWORD r = WaitForSingleObject(static_cast<HANDLE>(m), 0);
        ReleaseMutex(static_cast<HANDLE>(m));
        return r;
    };
    EXPECT_EQ(run_thread(take_and_release, mutex), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(Mutex, InitialOwner)
{
    // TRUE makes the creating thread the owner with one take, so the other thread times out and a
    // single release frees the mutex.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    auto try_take = [](LPVOID m) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(m), 0); };
    EXPECT_EQ(run_thread(try_take, mutex), (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // Seeding the last error with an arbitrary value shows that the failing ReleaseMutex set
    // ERROR_NOT_OWNER itself, rather than leaving a stale code.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ReleaseMutex(mutex)) << "released more often than taken";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST(Mutex, ReleaseByNonOwnerFails)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    auto release = [](LPVOID m) -> DWORD {
        SetLastError(0xdeadbeef);
        BOOL ok = ReleaseMutex(static_cast<HANDLE>(m));
        // One exit code carries both outcomes: 0 on success, otherwise the error the failed
        // release set.
        return ok ? 0 : GetLastError();
    };
    EXPECT_EQ(run_thread(release, mutex), (DWORD)ERROR_NOT_OWNER);
    EXPECT_TRUE(ReleaseMutex(mutex)) << "the owner still holds it";
    CloseHandle(mutex);
}

TEST(Mutex, AbandonedWhenOwnerEnds)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    struct Case
    {
        const char* how;
        // A thread body that ends while it owns the mutex, each in its own way.
        DWORD (*body)(LPVOID);
    };
    const Case cases[] = {
        {"return", [](LPVOID m) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(m), 0); }},
        {"ExitThread", [](LPVOID m) -> DWORD {
             // This body takes the mutex twice and leaves through ExitThread, so abandonment is
             // checked for a recursive hold and for a thread that never returns from its body.
             WaitForSingleObject(static_cast<HANDLE>(m), 0);
             WaitForSingleObject(static_cast<HANDLE>(m), 0);
             ExitThread(5);
         }},
    };
    for (const Case& c : cases)
    {
        // The exit code is ignored; what matters is that the thread ended while it owned the
        // mutex.
        run_thread(c.body, mutex);
        // However the owner ended, the next wait reports WAIT_ABANDONED and still grants
        // ownership, which the release that follows shows.
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED) << c.how;
        EXPECT_TRUE(ReleaseMutex(mutex)) << c.how << ": the abandoned mutex is now owned";
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << c.how << ": abandonment is reported once";
        EXPECT_TRUE(ReleaseMutex(mutex));
    }
    CloseHandle(mutex);
}

TEST(Mutex, BlockedWaiterGetsItOnRelease)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    // Stage goes to 1 just before the thread waits and to 2 once it has the mutex.
    std::atomic<int> stage{0};
    struct Shared
    {
        HANDLE mutex;
        std::atomic<int>* stage;
    } shared{mutex, &stage};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            s->stage->store(1);
            DWORD r = WaitForSingleObject(s->mutex, INFINITE);
            s->stage->store(2);
            ReleaseMutex(s->mutex);
            return r;
        },
        &shared, 0, nullptr);
    // Spinning until stage leaves 0 ensures the thread has at least reached its wait before the
    // timed check. The mutex is held here, so the thread cannot get past that wait.
    while (stage.load() == 0)
        std::this_thread::yield();
    // The short wait on the thread handle gives it time to block, and a timeout shows it has not
    // finished.
    EXPECT_EQ(WaitForSingleObject(thread, 20), (DWORD)WAIT_TIMEOUT) << "the waiter must block while we hold it";
    EXPECT_EQ(stage.load(), 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(thread, kSyncWait), WAIT_OBJECT_0);
    // The value starts at 1, not WAIT_OBJECT_0 (0), so a failed GetExitCodeThread cannot pass the
    // check below.
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    // The main thread released the mutex rather than ending as owner, so the waiter got a plain
    // WAIT_OBJECT_0, not WAIT_ABANDONED.
    EXPECT_EQ(code, WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(mutex);
}

// Two waiters on one event: a manual event releases both, an automatic one
// exactly one per SetEvent.
struct EventCase
{
    const char* name;
    BOOL manual;
    // How many of the two waiters a single SetEvent lets through: 2 for manual, 1 for automatic.
    int released_by_one_set;
};

// Empty fixture; it only carries the EventCase parameter.
class EventWaiters : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(EventWaiters, SetReleases)
{
    const EventCase& c = GetParam();
    // The event is created unset so that both waiters block.
    HANDLE event = CreateEventW(nullptr, c.manual, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    std::atomic<int> released{0};
    struct Shared
    {
        HANDLE event;
        std::atomic<int>* released;
    } shared{event, &released};
    // Each waiter counts itself after its wait returns; the counter is reached through the Shared
    // pointer.
    auto waiter = [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        DWORD r = WaitForSingleObject(s->event, INFINITE);
        s->released->fetch_add(1);
        return r;
    };
    HANDLE threads[2];
    for (HANDLE& t : threads)
        t = CreateThread(nullptr, 0, waiter, &shared, 0, nullptr);
    // A 20 ms wait for any thread timing out shows neither has finished, so neither got past the
    // unset event.
    EXPECT_EQ(WaitForMultipleObjects(2, threads, FALSE, 20), (DWORD)WAIT_TIMEOUT) << "nobody runs before SetEvent";
    EXPECT_TRUE(SetEvent(event));
    // Wait until the first waiter (or, for a manual event, both) went through.
    EXPECT_LT(WaitForMultipleObjects(2, threads, c.manual, kSyncWait), WAIT_OBJECT_0 + 2) << c.name;
    if (c.manual)
    {
        // Both threads have ended here, so each has already counted itself.
        EXPECT_EQ(released.load(), c.released_by_one_set);
    }
    if (!c.manual)
    {
        // The second thread is still blocked after the first went through, so the automatic event
        // reset itself when it released one waiter.
        EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 20), (DWORD)WAIT_TIMEOUT)
            << "an automatic event releases one waiter per set";
        EXPECT_EQ(released.load(), 1);
        // The second set releases the remaining waiter.
        EXPECT_TRUE(SetEvent(event));
    }
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, kSyncWait), WAIT_OBJECT_0);
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.manual ? WAIT_OBJECT_0 : (DWORD)WAIT_TIMEOUT)
        << c.name << ": a manual event stays set, an automatic one is consumed";
    for (HANDLE t : threads)
        CloseHandle(t);
    CloseHandle(event);
}

// The name generator turns each case's name into the test-name suffix, giving SetReleases/manual
// and SetReleases/automatic.
INSTANTIATE_TEST_SUITE_P(Event, EventWaiters,
                         ::testing::Values(EventCase{"manual", TRUE, 2}, EventCase{"automatic", FALSE, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Event, InitialStateAndReset)
{
    struct Case
    {
        BOOL manual;
        BOOL initial;
        // Expected results of two back-to-back zero-timeout waits made right after creation.
        DWORD first;
        DWORD second;
    };
    // An automatic event created set gives its signal to the first wait and resets, so the second
    // wait times out. A manual one stays set for both waits.
    const Case cases[] = {
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases)
    {
        HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.first) << "manual " << c.manual << " initial " << c.initial;
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second) << "manual " << c.manual << " initial " << c.initial;
        // Set followed by reset must leave either kind unsignalled.
        EXPECT_TRUE(SetEvent(event));
        EXPECT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_TIMEOUT) << "reset after set";
        CloseHandle(event);
    }
}

// A pulse releases only threads already blocked (one of them for an
// automatic event) and leaves the event reset. The waiters may not have
// blocked yet when a pulse comes, so pulse until both are through, and check
// that an automatic event never released more threads than it had pulses.
TEST(Event, PulseReleasesWaitersAndLeavesReset)
{
    for (BOOL manual : {TRUE, FALSE})
    {
        struct Shared
        {
            HANDLE event;
            // Shared is rebuilt on each loop round, so the count starts at 0 for both event kinds.
            std::atomic<int> released{0};
        } shared;
        shared.event = CreateEventW(nullptr, manual, FALSE, nullptr);
        auto waiter = [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            // Up to 1000 pulses with 10 ms waits take about ten seconds, well inside this timeout.
            // A waiter that reaches it shows up as WAIT_TIMEOUT in its exit code.
            DWORD r = WaitForSingleObject(s->event, 20000);
            s->released.fetch_add(1);
            return r;
        };
        HANDLE threads[2];
        for (HANDLE& t : threads)
            t = CreateThread(nullptr, 0, waiter, &shared, 0, nullptr);
        // The 50 ms gives the waiters time to reach their waits, but cannot guarantee it, hence
        // the repeated pulses below.
        EXPECT_EQ(WaitForMultipleObjects(2, threads, FALSE, 50), (DWORD)WAIT_TIMEOUT) << "nothing set yet";
        int pulses = 0;
        // Pulsing stops once both waiters are counted. The cap of 1000 ends the loop if pulses
        // never release anyone.
        while (shared.released.load() < 2 && pulses < 1000)
        {
            EXPECT_TRUE(PulseEvent(shared.event));
            ++pulses;
            // The result is ignored. The short wait for both threads only gives released waiters
            // time to count themselves before the next pulse.
            WaitForMultipleObjects(2, threads, TRUE, 10);
            if (!manual)
            {
                // A pulse that finds nobody blocked releases nobody, so the count may lag the
                // pulses but must never exceed them.
                EXPECT_LE(shared.released.load(), pulses) << "one waiter per pulse of an automatic event";
            }
        }
        EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, kSyncWait), WAIT_OBJECT_0);
        // Any pulse leaves both kinds unsignalled, even the manual event.
        EXPECT_EQ(WaitForSingleObject(shared.event, 0), (DWORD)WAIT_TIMEOUT) << "manual " << manual << ": left reset";
        for (HANDLE t : threads)
        {
            DWORD code = 1;
            GetExitCodeThread(t, &code);
            EXPECT_EQ(code, WAIT_OBJECT_0) << "manual " << manual << ": released by a pulse, not by the timeout";
            CloseHandle(t);
        }
        CloseHandle(shared.event);
    }
}

TEST(Semaphore, CountsAndLimits)
{
    // Initial count 2, maximum 3.
    HANDLE semaphore = CreateSemaphoreW(nullptr, 2, 3, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    // Two takes used up the count, so the third zero-timeout wait times out.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), (DWORD)WAIT_TIMEOUT);
    LONG previous = -1;
    // Releasing 3 lifts the count from 0 to the maximum; previous reports the count before the
    // release.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(previous, 0);
    SetLastError(0xdeadbeef);
    // At the maximum, releasing even one more is refused.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous)) << "beyond the maximum";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
    // Zero and negative release counts are refused as invalid parameters, here with no
    // previous-count pointer.
    for (LONG bad : {0, -1})
    {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(ReleaseSemaphore(semaphore, bad, nullptr)) << "count " << bad;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    CloseHandle(semaphore);
}

TEST(Semaphore, BadCreation)
{
    // Each pair is {initial, maximum}: a zero maximum, a negative initial, an initial above the
    // maximum and a negative maximum are all refused.
    const LONG cases[][2] = {{0, 0}, {-1, 1}, {2, 1}, {0, -5}};
    for (auto& c : cases)
    {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(CreateSemaphoreW(nullptr, c[0], c[1], nullptr), nullptr) << c[0] << "/" << c[1];
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
}

TEST(Wait, MultipleAnyAndAll)
{
    HANDLE set = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE unset = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Manual set, manual unset, and an automatic event created set.
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE any_list[] = {unset, set};
    // A wait for any object answers the index of a signalled one: unset is at 0 and set at 1,
    // giving WAIT_OBJECT_0 + 1.
    EXPECT_EQ(WaitForMultipleObjects(2, any_list, FALSE, 0), WAIT_OBJECT_0 + 1);
    HANDLE all_list[] = {automatic, unset};
    // Waiting for all fails while unset is unsignalled, even though automatic is set.
    EXPECT_EQ(WaitForMultipleObjects(2, all_list, TRUE, 0), (DWORD)WAIT_TIMEOUT);
    // Automatic is still signalled, so the failed wait for all left it untouched. This wait
    // consumes it, and SetEvent re-arms it below.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0) << "a failed wait for all takes nothing";
    SetEvent(automatic);
    SetEvent(unset);
    EXPECT_EQ(WaitForMultipleObjects(2, all_list, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT) << "a wait for all takes every object";
    HANDLE first_wins[] = {set, unset};
    // Both entries are now signalled, and the answer is index 0.
    EXPECT_EQ(WaitForMultipleObjects(2, first_wins, FALSE, 0), WAIT_OBJECT_0) << "lowest index first";
    for (HANDLE h : {set, unset, automatic})
        CloseHandle(h);
}

TEST(Wait, AbandonedInMultipleWait)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    // The helper takes the mutex and returns still owning it, which abandons the mutex.
    run_thread([](LPVOID m) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(m), 0); }, mutex);
    HANDLE list[] = {event, mutex};
    // The event is unset and the mutex abandoned at index 1, giving WAIT_ABANDONED_0 + 1. That
    // wait made this thread the owner, hence the release.
    EXPECT_EQ(WaitForMultipleObjects(2, list, FALSE, 0), WAIT_ABANDONED_0 + 1);
    ReleaseMutex(mutex);
    CloseHandle(event);
    CloseHandle(mutex);
}

TEST(Wait, Errors)
{
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    struct Case
    {
        const char* name;
        DWORD count;
        std::vector<HANDLE> handles;
        BOOL all;
        DWORD error;
    };
    // A count of 0 fails although the vector holds an element. One closed handle fails the whole
    // wait even with a signalled event beside it. Naming the same object twice is refused here for
    // a wait for all.
    const Case cases[] = {
        {"no objects", 0, {event}, FALSE, ERROR_INVALID_PARAMETER},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, std::vector<HANDLE>(MAXIMUM_WAIT_OBJECTS + 1, event), FALSE,
         ERROR_INVALID_PARAMETER},
        {"closed handle", 2, {event, closed}, FALSE, ERROR_INVALID_HANDLE},
        {"null handle", 1, {nullptr}, FALSE, ERROR_INVALID_HANDLE},
        {"same object twice for all", 2, {event, event}, TRUE, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases)
    {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles.data(), c.all, 0), WAIT_FAILED) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // A null handle, one that was valid and is now closed, and a value no create call returned.
    for (HANDLE bad : {(HANDLE) nullptr, closed, (HANDLE)(uintptr_t)0x1234})
    {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED) << bad;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    }
    CloseHandle(event);
}

TEST(Wait, TimesOut)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The automatic event is never set, so every timeout from 0 up to 30 ms expires.
    for (DWORD timeout : {0u, 1u, 30u})
        EXPECT_EQ(WaitForSingleObject(event, timeout), (DWORD)WAIT_TIMEOUT) << "timeout " << timeout;
    CloseHandle(event);
}

TEST(Handles, WrongKindIsRefused)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    struct Case
    {
        const char* name;
        BOOL (*call)(HANDLE);
        HANDLE handle;
    };
    // Each entry calls a function on a handle of the wrong kind, or a null one. ReleaseSemaphore
    // is wrapped in a non-capturing lambda so it fits BOOL(HANDLE).
    const Case cases[] = {
        {"SetEvent on a mutex", SetEvent, mutex},
        {"ResetEvent on a semaphore", ResetEvent, semaphore},
        {"PulseEvent on nothing", PulseEvent, nullptr},
        {"ReleaseMutex on an event", ReleaseMutex, event},
        {"ReleaseSemaphore on an event", [](HANDLE h) { return ReleaseSemaphore(h, 1, nullptr); }, event},
    };
    for (const Case& c : cases)
    {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(c.call(c.handle)) << c.name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE) << c.name;
    }
    for (HANDLE h : {mutex, event, semaphore})
        EXPECT_TRUE(CloseHandle(h));
    SetLastError(0xdeadbeef);
    // The handle value was closed just above, so a second close is refused.
    EXPECT_FALSE(CloseHandle(mutex)) << "closed twice";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(GetCurrentThread())) << "pseudo-handles close as a no-op";
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
}

TEST(CriticalSection, RecursiveAndExclusive)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    // The owner now holds the section three times: two enters and one successful try.
    EXPECT_TRUE(TryEnterCriticalSection(&section)) << "the owner enters again";
    // The thread answers 1 if it got the section and leaves at once, so it never ends while
    // holding it.
    auto try_enter = [](LPVOID s) -> DWORD {
        auto* cs = static_cast<LPCRITICAL_SECTION>(s);
        BOOL got = TryEnterCriticalSection(cs);
        if (got)
            LeaveCriticalSection(cs);
        return got;
    };
    // Each round shows another thread is refused while any hold remains, then drops one hold.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(run_thread(try_enter, &section), 0u) << "held " << 3 - i << " times";
        LeaveCriticalSection(&section);
    }
    EXPECT_EQ(run_thread(try_enter, &section), 1u) << "free after as many leaves as enters";
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, CountsUnderContention)
{
    struct Shared
    {
        CRITICAL_SECTION section;
        long counter = 0;
    } shared;
    InitializeCriticalSection(&shared.section);
    // Reading and writing the counter in two steps means concurrent increments would be lost
    // without the section. The expected total is 4 × 20000 = 80000.
    auto body = [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        for (int i = 0; i < 20000; ++i)
        {
            EnterCriticalSection(&s->section);
            long v = s->counter;
            s->counter = v + 1;
            LeaveCriticalSection(&s->section);
        }
        return 0;
    };
    HANDLE threads[4];
    for (HANDLE& t : threads)
        t = CreateThread(nullptr, 0, body, &shared, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(shared.counter, 80000);
    for (HANDLE t : threads)
        CloseHandle(t);
    DeleteCriticalSection(&shared.section);
}

TEST(Interlocked, Results)
{
    LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(value, 12);
    struct Case
    {
        LONG start, exchange, comparand, answer, after;
    };
    // Fields are {start, exchange, comparand, answer, after}. An equal comparand swaps 12 for 1;
    // an unequal one leaves 12. The answer is the old value in each case.
    const Case cases[] = {{12, 1, 12, 12, 1}, {12, 1, 11, 12, 12}, {-1, 0, -1, -1, 0}};
    for (const Case& c : cases)
    {
        value = c.start;
        EXPECT_EQ(InterlockedCompareExchange(&value, c.exchange, c.comparand), c.answer);
        EXPECT_EQ(value, c.after) << "start " << c.start << " comparand " << c.comparand;
    }
    // 0x7FFFFFFF is the largest LONG, so one increment must give the smallest.
    value = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&value), LONG(0x80000000)) << "wraps as 32-bit";
}

TEST(Interlocked, AtomicAcrossThreads)
{
    // Static so the non-capturing lambda can reach it. It is reset here because its value persists
    // between repeated runs of the test.
    static LONG counter;
    counter = 0;
    auto body = [](LPVOID) -> DWORD {
        for (int i = 0; i < 50000; ++i)
            InterlockedIncrement(&counter);
        return 0;
    };
    HANDLE threads[4];
    for (HANDLE& t : threads)
        t = CreateThread(nullptr, 0, body, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, 60000), WAIT_OBJECT_0);
    // 4 threads × 50000 increments each.
    EXPECT_EQ(counter, 200000);
    for (HANDLE t : threads)
        CloseHandle(t);
}

} // namespace

// A name asks for sharing across processes, which this layer does not do: it
// says so once, and the object still works in the process.
TEST(Mutex, ANameIsToldOnceAsNotShared)
{
    os::forget_warnings(); // a test before this one in the process may have named a mutex
    // Captured stderr shows what the creates below printed.
    testing::internal::CaptureStderr();
    // Two creates with the same name, then one unnamed create.
    HANDLE a = CreateMutexW(nullptr, FALSE, u"Shared");
    HANDLE b = CreateMutexW(nullptr, FALSE, u"Shared");
    HANDLE plain = CreateMutexW(nullptr, FALSE, nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The same name still yields two different mutexes.
    EXPECT_NE(a, b);
    // The expected text appears once, for two named creates, and nothing for the unnamed one.
    EXPECT_EQ(said, "os/kernel: named mutexes are not shared: each CreateMutexW makes a new mutex\n");
    // The named mutex still works as an ordinary mutex within this process.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    for (HANDLE h : {a, b, plain})
        CloseHandle(h);
}
