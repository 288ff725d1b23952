// Conformance tests of threads: creation, suspended start, suspend counts,
// exit codes, priorities and the end of a thread.
#include <os/process.h>
#include <os/sync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Bound in milliseconds for waits on threads that are expected to end, so a thread that hangs
// fails the wait instead of stalling the whole run.
constexpr DWORD kThreadWait = 10000;

// Counts the runs of count_run. It is reset by each test that uses it and is atomic because worker
// threads write it while the test thread reads it.
std::atomic<int> g_runs{0};

// Start routine that records one run and hands its parameter back as the exit code, so the creator
// picks the code. For example, 1234 passed as the pointer value comes back from GetExitCodeThread
// as 1234.
DWORD WINAPI count_run(LPVOID parameter)
{
    g_runs.fetch_add(1);
    // The pointer-sized value is narrowed to the 32-bit exit code.
    return DWORD(reinterpret_cast<uintptr_t>(parameter));
}

TEST(CreateThread, RunsAndReportsExitCode)
{
    g_runs = 0;
    DWORD id = 0;
    // The expected exit code travels as the start parameter, cast to a pointer.
    HANDLE thread = CreateThread(nullptr, 0, count_run, reinterpret_cast<LPVOID>(uintptr_t(1234)), 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // The new thread gets an id of its own, distinct from the creating thread's id.
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, kThreadWait), WAIT_OBJECT_0);
    DWORD code = 0;
    SetLastError(0xdeadbeef);
    // GetExitCodeThread is only read after the wait has succeeded, so the code is final rather
    // than STILL_ACTIVE.
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 1234u);
    EXPECT_EQ(g_runs.load(), 1);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(CreateThread, IdSeenInsideMatches)
{
    // Static so that the captureless lambda, which converts to the plain function pointer
    // CreateThread takes, can still write it.
    static DWORD seen;
    seen = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return seen = GetCurrentThreadId(); }, nullptr, CREATE_SUSPENDED, &id);
    // A thread created suspended holds a suspend count of 1. ResumeThread answers that previous
    // count and lets the thread start.
    EXPECT_EQ(ResumeThread(thread), 1u);
    // The wait orders the thread's write of seen before the comparison below.
    WaitForSingleObject(thread, kThreadWait);
    EXPECT_EQ(seen, id);
    CloseHandle(thread);
}

TEST(CreateThread, NullStartFails)
{
    SetLastError(0xdeadbeef);
    // A null start routine is refused before any thread exists; the null id pointer is not what
    // fails here.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(CreateThread, SuspendedStartsAtLastResume)
{
    g_runs = 0;
    HANDLE thread = CreateThread(nullptr, 0, count_run, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    // A created but never-run thread already reports STILL_ACTIVE and stays unsignalled, which the
    // 20 ms wait confirms.
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 20), (DWORD)WAIT_TIMEOUT);
    // Each call answers the previous suspend count; the thread starts when
    // the count reaches 0 and a resume after that answers 0.
    struct Step
    {
        const char* call;
        DWORD expected;
        bool still_suspended;
    };
    // Trace: the count starts at 1. Two suspends answer 1 and 2 and leave it at 3. Resumes then
    // answer 3, 2 and 1; the one answering 1 brings it to 0 and starts the thread. The last resume
    // finds 0 and answers 0.
    const Step steps[] = {
        {"suspend", 1, true}, {"suspend", 2, true}, {"resume", 3, true},
        {"resume", 2, true},  {"resume", 1, false}, {"resume", 0, false},
    };
    for (const Step& s : steps)
    {
        // The step's name is told apart by its first letter only.
        DWORD got = s.call[0] == 's' ? SuspendThread(thread) : ResumeThread(thread);
        EXPECT_EQ(got, s.expected) << s.call;
        if (s.still_suspended)
        {
            EXPECT_EQ(g_runs.load(), 0) << "nothing runs while suspended";
            // A zero-timeout wait only polls the state: an unsignalled thread means it has not
            // ended.
            EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_TIMEOUT);
        }
    }
    // By now the count is 0, so the thread runs once and ends.
    EXPECT_EQ(WaitForSingleObject(thread, kThreadWait), WAIT_OBJECT_0);
    EXPECT_EQ(g_runs.load(), 1);
    CloseHandle(thread);
}

TEST(SuspendThread, RunningThreadIsNotSupported)
{
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID e) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(e), INFINITE); }, stop, 0,
        nullptr);
    SetLastError(0xdeadbeef);
    // Suspending another thread that is already running is refused here. DWORD(-1) is the failure
    // answer.
    EXPECT_EQ(SuspendThread(thread), DWORD(-1));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    // Resuming a thread that was never suspended answers 0 and changes nothing.
    EXPECT_EQ(ResumeThread(thread), 0u) << "a running thread has count 0";
    // Setting the event lets the worker's infinite wait return, so the thread can end and be
    // joined.
    SetEvent(stop);
    EXPECT_EQ(WaitForSingleObject(thread, kThreadWait), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(stop);
}

TEST(SuspendThread, SelfSuspensionWaitsForResume)
{
    // Progress marker shared with the worker: 0 before it starts, 1 just before it suspends
    // itself, 2 once it has been resumed.
    static std::atomic<int> stage;
    stage = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            stage = 1;
            DWORD previous = SuspendThread(GetCurrentThread());
            stage = 2;
            return previous;
        },
        nullptr, 0, &id);
    // Spin until the worker is at or past the point of suspending itself.
    while (stage.load() == 0)
        std::this_thread::yield();
    // The 30 ms time-out shows the worker is held in its own SuspendThread.
    EXPECT_EQ(WaitForSingleObject(thread, 30), (DWORD)WAIT_TIMEOUT);
    // The resume may come before the thread has counted itself suspended.
    DWORD previous = 0;
    // An answer of 0 means the resume found nothing suspended yet, so it is retried while the
    // worker is still at stage 1. The loop stops when a resume answers the worker's count of 1, or
    // when the worker has moved on.
    while ((previous = ResumeThread(thread)) == 0 && stage.load() == 1)
        std::this_thread::yield();
    EXPECT_EQ(WaitForSingleObject(thread, kThreadWait), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeThread(thread, &code);
    // The worker returns what its SuspendThread answered, which is the count before suspending, so
    // 0.
    EXPECT_EQ(code, 0u) << "previous count of a running thread";
    CloseHandle(thread);
}

TEST(ExitThread, EndsWorkerWithCode)
{
    // 0xFFFFFFFF checks that all 32 bits of the code survive as well as small values do.
    for (DWORD code : {0u, 7u, 0xFFFFFFFFu})
    {
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                // ExitThread ends the worker here, with the code carried in the start parameter.
                ExitThread(DWORD(reinterpret_cast<uintptr_t>(p)));
                return 1; // never reached
            },
            reinterpret_cast<LPVOID>(uintptr_t(code)), 0, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, kThreadWait), WAIT_OBJECT_0);
        DWORD got = 1;
        EXPECT_TRUE(GetExitCodeThread(thread, &got));
        EXPECT_EQ(got, code);
        CloseHandle(thread);
    }
}

TEST(ExitThread, RunsDestructorsOfTheThread)
{
    static std::atomic<int> destroyed;
    destroyed = 0;
    struct Guard
    {
        ~Guard() { destroyed.fetch_add(1); }
    };
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            // guard is still alive when ExitThread is called. The test requires its destructor to
            // have run exactly once by the time the thread is signalled.
            Guard guard;
            ExitThread(3);
        },
        nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, kThreadWait), WAIT_OBJECT_0);
    EXPECT_EQ(destroyed.load(), 1);
    CloseHandle(thread);
}

TEST(ExitThread, OnMainThreadEndsProcess)
{
    struct Case
    {
        DWORD code;
        int host;
    };
    // The host keeps only the low 8 bits of a process exit status. So 3 arrives as 3, and
    // DWORD(-1) arrives as 255.
    const Case cases[] = {{0, 0}, {3, 3}, {DWORD(-1), 255}};
    for (const Case& c : cases)
        EXPECT_EXIT(ExitThread(c.code), ::testing::ExitedWithCode(c.host), "") << "code " << c.code;
}

TEST(ExitThread, OnMainThreadLeavesOtherThreadsBehind)
{
    EXPECT_EXIT(
        {
            CreateThread(nullptr, 0, [](LPVOID) -> DWORD { for (;;) Sleep(1); }, nullptr, 0, nullptr);
            ExitThread(DWORD(-1));
        },
        ::testing::ExitedWithCode(255), "");
}

TEST(CloseHandle, ThreadGoesOn)
{
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Passed to the worker by pointer. It stays in scope because the test waits on done before
    // returning.
    struct Shared
    {
        HANDLE go, done;
    } shared{go, done};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            WaitForSingleObject(s->go, INFINITE);
            SetEvent(s->done);
            return 0;
        },
        &shared, 0, nullptr);
    // The handle is closed while the worker is still blocked on go. The worker must carry on
    // regardless.
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(done, kThreadWait), WAIT_OBJECT_0) << "closing the handle must not stop the thread";
    CloseHandle(go);
    CloseHandle(done);
}

TEST(CloseHandle, SuspendedThreadNeverRuns)
{
    g_runs = 0;
    // With its only handle closed while still suspended, the thread must never start. The 10 ms
    // sleep gives it time to run if it wrongly did.
    HANDLE thread = CreateThread(nullptr, 0, count_run, nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_TRUE(CloseHandle(thread));
    Sleep(10);
    EXPECT_EQ(g_runs.load(), 0);
}

TEST(ThreadPriority, RecordedPerThread)
{
    HANDLE thread = CreateThread(nullptr, 0, count_run, nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    // Only the calling thread's priority is changed, through three values; each must read back as
    // set.
    for (int priority : {THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_IDLE, THREAD_PRIORITY_TIME_CRITICAL})
    {
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), priority));
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), priority);
    }
    // The suspended thread was never changed and still reads as normal.
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL) << "another thread keeps its own";
    for (int bad : {-1, 8})
    {
        // Seeds the last error so the check below sees only what the refused call set.
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(SetThreadPriority(thread, bad)) << bad;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    ResumeThread(thread);
    WaitForSingleObject(thread, kThreadWait);
    CloseHandle(thread);
    // The test's thread is the process's main thread, normal again for the tests after it.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

TEST(ThreadHandles, BadHandlesAreRefused)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A thread handle that has already been closed, so it no longer names anything.
    HANDLE closed = CreateThread(nullptr, 0, count_run, nullptr, CREATE_SUSPENDED, nullptr);
    CloseHandle(closed);
    // The three cases are a null handle, a handle of another kind (an event), and a closed handle.
    // Every thread call must refuse each one with ERROR_INVALID_HANDLE.
    for (HANDLE bad : {(HANDLE) nullptr, event, closed})
    {
        DWORD code = 0;
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(GetExitCodeThread(bad, &code)) << bad;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(ResumeThread(bad), DWORD(-1)) << bad;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(SuspendThread(bad), DWORD(-1)) << bad;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        SetLastError(0xdeadbeef);
        // GetThreadPriority has no failure flag of its own, so it answers
        // THREAD_PRIORITY_ERROR_RETURN instead.
        EXPECT_EQ(GetThreadPriority(bad), THREAD_PRIORITY_ERROR_RETURN) << bad;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    }
    CloseHandle(event);
}

TEST(CurrentThread, PseudoHandleAndIds)
{
    // The pseudo-handle is the same value on every call.
    EXPECT_EQ(GetCurrentThread(), GetCurrentThread());
    EXPECT_NE(GetCurrentThreadId(), 0u);
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    DWORD code = 0;
    // GetExitCodeThread on the pseudo-handle reports the caller itself, which is still running.
    EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), (DWORD)WAIT_TIMEOUT) << "the caller is still running";
}

} // namespace
