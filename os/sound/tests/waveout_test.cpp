// Conformance tests of waveOut and the software mixer, on the headless
// back end's virtual clock (the mixer is pulled as the clock advances).
#include <os/mmsystem.h>

#include "os/host/headless.h"
#include "os/sound/sound_test_api.h"
#include "wave_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

namespace {

namespace spy = os::sound::test;

// Fake window handle given as the callback of every device opened through open(); it is only
// compared with the window recorded on each notice.
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t(0x5150));

using wave_test::Buffer;
using wave_test::bytes8;
using wave_test::constant16;
using wave_test::pcm;
using wave_test::samples16;

// Moves the headless back end's virtual clock forward; the mixer is pulled as it advances, so
// buffers complete and notices arrive inside these calls.
void advance(uint32_t ms)
{
    os::host::headless::advance(ms);
}

// Fixture shared by every test below: SetUp and TearDown keep each test's spy records, notices and
// open devices apart, because the mixer, its stream and the spy live for the whole process.
class WaveOut : public ::testing::Test
{
protected:
    void SetUp() override
    {
        spy::reset_spy(); // the records are the process's: only this test's devices and buffers
        // The stream runs on from its start in whole 44100 Hz frames, 441 to
        // 10 ms; a process's first stream starts on such a boundary, and so
        // does each test here, wherever a test before left the stream.
        while (os::host::headless::audio_running() && os::host::headless::audio_frames() % 441 != 0)
            advance(1);
        // Records are appended under lock_, the same mutex done() and notices() take to copy them,
        // so a notice arriving while a test reads the list cannot tear it. The lambda captures
        // this, which is why TearDown clears the notifier.
        spy::set_notifier([this](const spy::NoticeRecord& r) {
            std::lock_guard<std::mutex> guard(lock_);
            notices_.push_back(r);
        });
        // Starts capturing the mix afresh, so mixed() returns only what was mixed during this
        // test; clear_mix() calls the same thing to restart it mid-test.
        spy::capture(true);
    }

    // Every device still in open_ is reset before it is closed: a buffer left queued by a failed
    // assertion would otherwise make waveOutClose return WAVERR_STILLPLAYING, as HeaderStateErrors
    // shows, and leave the device open for later tests.
    void TearDown() override
    {
        for (HWAVEOUT d : open_)
        {
            waveOutReset(d);
            waveOutClose(d);
        }
        // Capture and notifier are switched off after the closes, so the MM_WOM_CLOSE notices of
        // this teardown still land in this fixture's list.
        spy::capture(false);
        spy::set_notifier({});
    }

    // Opens through the mapper with a window callback to kWindow and remembers the handle in open_
    // so TearDown closes it; failures are EXPECTs, so a refused open still returns and the test
    // goes on.
    HWAVEOUT open(const WAVEFORMATEX& format)
    {
        HWAVEOUT d = nullptr;
        MMRESULT r = waveOutOpen(&d, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(kWindow), 0, CALLBACK_WINDOW);
        EXPECT_EQ(r, (MMRESULT)MMSYSERR_NOERROR) << "waveOutOpen";
        EXPECT_NE(d, nullptr);
        open_.push_back(d);
        return d;
    }

    // Flags and loop count are set before preparing, and prepare adds WHDR_PREPARED to them rather
    // than replacing them (LoopCountPlaysTheBufferThatManyTimes sees all three bits on the write).
    // An ASSERT failing here leaves only this helper, not the calling test.
    void play(HWAVEOUT d, Buffer& b, DWORD flags = 0, DWORD loops = 0)
    {
        b.header.dwFlags = flags;
        b.header.dwLoops = loops;
        ASSERT_EQ(waveOutPrepareHeader(d, &b.header, 32), (MMRESULT)MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(d, &b.header, 32), (MMRESULT)MMSYSERR_NOERROR);
    }

    // Closing through here drops the handle from open_, so TearDown does not close it a second
    // time.
    void close(HWAVEOUT d)
    {
        EXPECT_EQ(waveOutClose(d), (MMRESULT)MMSYSERR_NOERROR);
        std::erase(open_, d);
    }

    // The MM_WOM_DONE notices seen so far.
    std::vector<spy::NoticeRecord> done()
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<spy::NoticeRecord> out;
        // Filters a copy taken under the lock; tests compare its size with a count taken before,
        // so completions from earlier loop cases are not counted again.
        for (const auto& n : notices_)
        {
            if (n.message == MM_WOM_DONE)
                out.push_back(n);
        }
        return out;
    }

    // Copy of every notice recorded since SetUp, open, done and close alike, in arrival order.
    std::vector<spy::NoticeRecord> notices()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return notices_;
    }

    // Left and right samples of the mix since the test started (or the last clear).
    std::vector<int16_t> mixed() { return spy::captured(); }
    void clear_mix() { spy::capture(true); }

    // Handles opened through open() and not yet closed through close(); TearDown resets and closes
    // what is left.
    std::vector<HWAVEOUT> open_;
    std::mutex lock_;
    // Written by the notifier and read by done() and notices(), each under lock_.
    std::vector<spy::NoticeRecord> notices_;
};

// Each id, including the mapper, must report two channels, volume and per-channel volume support
// and a product name. caps is filled with 0xCC first so a field the call never writes shows up as
// a wrong value rather than a lucky zero.
TEST_F(WaveOut, DeviceCountAndCaps)
{
    EXPECT_GE(waveOutGetNumDevs(), 1u);
    const UINT_PTR ids[] = {0, WAVE_MAPPER, UINT_PTR(-1)};
    for (UINT_PTR id : ids)
    {
        WAVEOUTCAPSW caps;
        std::memset(&caps, 0xCC, sizeof caps);
        MMRESULT r = waveOutGetDevCapsW(id, &caps, sizeof caps);
        EXPECT_EQ(r, (MMRESULT)MMSYSERR_NOERROR) << "id " << id;
        EXPECT_EQ(caps.wChannels, 2) << "id " << id;
        EXPECT_NE(caps.dwFormats, 0u) << "id " << id;
        EXPECT_TRUE(caps.dwFormats & WAVE_FORMAT_2M16) << "expected 22 kHz mono 16-bit, got formats " << caps.dwFormats;
        EXPECT_TRUE(caps.dwSupport & WAVECAPS_VOLUME);
        EXPECT_TRUE(caps.dwSupport & WAVECAPS_LRVOLUME);
        EXPECT_NE(caps.szPname[0], 0);
        // The last wide character of the name field must be zero, so the name ends inside
        // MAXPNAMELEN characters.
        EXPECT_EQ(caps.szPname[MAXPNAMELEN - 1], 0) << "the name must end within its field";
    }
    WAVEOUTCAPSW caps;
    // The unsuffixed name with an explicit 84-byte size must still succeed and fill the channel
    // count.
    EXPECT_EQ(waveOutGetDevCaps(WAVE_MAPPER, &caps, 84), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wChannels, 2);
}

TEST_F(WaveOut, DevCapsErrorsAndShortRecord)
{
    WAVEOUTCAPSW caps;
    // The device count is one past the last valid id, so it must be refused as a bad id.
    EXPECT_EQ(waveOutGetDevCapsW(waveOutGetNumDevs(), &caps, sizeof caps), (MMRESULT)MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetDevCapsW(0, nullptr, sizeof caps), (MMRESULT)MMSYSERR_INVALPARAM);
    // A short record gets only what fits.
    std::memset(&caps, 0xCC, sizeof caps);
    // A size of 4 bytes covers only the two leading 16-bit ids; vDriverVersion lies beyond it and
    // must keep the 0xCC fill.
    EXPECT_EQ(waveOutGetDevCapsW(0, &caps, 4), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(caps.vDriverVersion, 0xCCCCCCCCu) << "bytes past the given size must stay untouched";
}

// Each refused open must return its own specific error and leave the caller's handle as it was,
// checked with a sentinel value written before the call.
TEST_F(WaveOut, OpenRefusesBadArguments)
{
    WAVEFORMATEX good = pcm(22050, 1, 16);
    struct Case
    {
        const char* what;
        UINT id;
        WAVEFORMATEX format;
        bool null_format;
        DWORD flags;
        MMRESULT expected;
    } cases[] = {
        {"format tag 2", WAVE_MAPPER, [] { auto f = pcm(22050, 1, 16); f.wFormatTag = 2; return f; }(), false,
         CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"no channels", WAVE_MAPPER, pcm(22050, 0, 16), false, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"three channels", WAVE_MAPPER, pcm(22050, 3, 16), false, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"12-bit samples", WAVE_MAPPER, pcm(22050, 1, 12), false, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"32-bit samples", WAVE_MAPPER, pcm(22050, 2, 32), false, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"rate 0", WAVE_MAPPER, pcm(0, 1, 16), false, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"rate too high", WAVE_MAPPER, pcm(1000000, 1, 16), false, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"no format", WAVE_MAPPER, good, true, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {"device 7", 7, good, false, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
        {"event callback", WAVE_MAPPER, good, false, CALLBACK_EVENT, MMSYSERR_INVALFLAG},
    };
    for (const Case& c : cases)
    {
        // Sentinel handle: any write by a refused open would change it.
        HWAVEOUT d = reinterpret_cast<HWAVEOUT>(uintptr_t(0x77));
        MMRESULT r = waveOutOpen(&d, c.id, c.null_format ? nullptr : &c.format, reinterpret_cast<DWORD_PTR>(kWindow),
                                 0, c.flags);
        EXPECT_EQ(r, c.expected) << c.what << ": expected " << c.expected << ", got " << r;
        EXPECT_EQ(d, reinterpret_cast<HWAVEOUT>(uintptr_t(0x77))) << c.what << ": the handle must stay untouched";
    }
    // No device may be left behind by a refused open.
    EXPECT_EQ(spy::open_count(), 0);
    EXPECT_TRUE(notices().empty()) << "a refused open sends no notice";
}

// With WAVE_FORMAT_QUERY the handle pointer may be null; supported formats answer no error, a
// 24-bit one WAVERR_BADFORMAT, and no device is created either way.
TEST_F(WaveOut, FormatQueryOpensNothing)
{
    const WAVEFORMATEX formats[] = {pcm(8000, 1, 8), pcm(11025, 2, 8), pcm(22050, 1, 16), pcm(44100, 2, 16)};
    for (const auto& f : formats)
    {
        EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), (MMRESULT)MMSYSERR_NOERROR)
            << f.nSamplesPerSec << " Hz " << f.nChannels << " ch " << f.wBitsPerSample << " bits";
    }
    WAVEFORMATEX bad = pcm(22050, 1, 24);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &bad, 0, 0, WAVE_FORMAT_QUERY), (MMRESULT)WAVERR_BADFORMAT);
    EXPECT_EQ(spy::open_count(), 0);
}

// Twelve devices open together with distinct handles; the notices must be the twelve MM_WOM_OPEN
// in open order followed by the twelve MM_WOM_CLOSE in close order, each carrying its handle in
// wparam, 24 in all.
TEST_F(WaveOut, ManyDevicesOpenAtOnceWithOpenAndCloseNotices)
{
    std::vector<HWAVEOUT> devices;
    for (int i = 0; i < 12; ++i)
        devices.push_back(open(pcm(22050, 1, 16)));
    EXPECT_EQ(spy::open_count(), 12);
    for (size_t i = 0; i < devices.size(); ++i)
    {
        for (size_t j = i + 1; j < devices.size(); ++j)
            EXPECT_NE(devices[i], devices[j]) << "devices " << i << " and " << j << " share a handle";
    }
    for (HWAVEOUT d : devices)
        close(d);
    EXPECT_EQ(spy::open_count(), 0);
    auto seen = notices();
    ASSERT_EQ(seen.size(), 24u);
    for (size_t i = 0; i < devices.size(); ++i)
    {
        EXPECT_EQ(seen[i].message, (UINT)MM_WOM_OPEN);
        EXPECT_EQ(seen[i].wparam, reinterpret_cast<WPARAM>(devices[i]));
        EXPECT_EQ(seen[12 + i].message, (UINT)MM_WOM_CLOSE);
        EXPECT_EQ(seen[12 + i].wparam, reinterpret_cast<WPARAM>(devices[i]));
        EXPECT_EQ(seen[i].window, kWindow);
    }
}

// Four kinds of bad handle (null, closed, an arbitrary value and a window handle) are tried on all
// nine calls, and each must answer MMSYSERR_INVALHANDLE.
TEST_F(WaveOut, BadHandlesAreRefusedByEveryCall)
{
    HWAVEOUT stale = open(pcm(22050, 1, 16));
    close(stale);
    Buffer b = constant16(100, 0);
    DWORD volume = 0;
    const HWAVEOUT bad[] = {nullptr, stale, reinterpret_cast<HWAVEOUT>(uintptr_t(0x1234)),
                            reinterpret_cast<HWAVEOUT>(kWindow)};
    const std::pair<const char*, std::function<MMRESULT(HWAVEOUT)>> calls[] = {
        {"waveOutClose", [](HWAVEOUT d) { return waveOutClose(d); }},
        {"waveOutPrepareHeader", [&](HWAVEOUT d) { return waveOutPrepareHeader(d, &b.header, 32); }},
        {"waveOutUnprepareHeader", [&](HWAVEOUT d) { return waveOutUnprepareHeader(d, &b.header, 32); }},
        {"waveOutWrite", [&](HWAVEOUT d) { return waveOutWrite(d, &b.header, 32); }},
        {"waveOutPause", [](HWAVEOUT d) { return waveOutPause(d); }},
        {"waveOutRestart", [](HWAVEOUT d) { return waveOutRestart(d); }},
        {"waveOutReset", [](HWAVEOUT d) { return waveOutReset(d); }},
        {"waveOutSetVolume", [](HWAVEOUT d) { return waveOutSetVolume(d, 0x80008000u); }},
        {"waveOutGetVolume", [&](HWAVEOUT d) { return waveOutGetVolume(d, &volume); }},
    };
    for (HWAVEOUT h : bad)
    {
        for (const auto& [name, call] : calls)
        {
            MMRESULT r = call(h);
            EXPECT_EQ(r, (MMRESULT)MMSYSERR_INVALHANDLE)
                << name << "(" << h << "): expected MMSYSERR_INVALHANDLE, got " << r;
        }
    }
    // The prepare and write attempts above must not have set WHDR_PREPARED or any other bit on b's
    // header.
    EXPECT_EQ(b.header.dwFlags, 0u) << "a refused call must leave the header alone";
}

// Walks one header through its states: unprepared, prepared, queued, done, unprepared. 2205 mono
// 16-bit samples at 22050 Hz are 100 ms, so advance(100) finishes it.
TEST_F(WaveOut, HeaderStateErrors)
{
    HWAVEOUT d = open(pcm(22050, 1, 16));
    Buffer b = constant16(2205, 100);
    EXPECT_EQ(waveOutPrepareHeader(d, nullptr, 32), (MMRESULT)MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutUnprepareHeader(d, nullptr, 32), (MMRESULT)MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutWrite(d, nullptr, 32), (MMRESULT)MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetVolume(d, nullptr), (MMRESULT)MMSYSERR_INVALPARAM);
    Buffer no_data = constant16(10, 0);
    no_data.header.lpData = nullptr;
    EXPECT_EQ(waveOutPrepareHeader(d, &no_data.header, 32), (MMRESULT)MMSYSERR_INVALPARAM);

    // Writing before prepare is refused and leaves the flags at zero.
    EXPECT_EQ(waveOutWrite(d, &b.header, 32), (MMRESULT)WAVERR_UNPREPARED);
    EXPECT_EQ(b.header.dwFlags, 0u);
    EXPECT_EQ(waveOutPrepareHeader(d, &b.header, 32), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(b.header.dwFlags, (DWORD)WHDR_PREPARED);
    EXPECT_EQ(waveOutPrepareHeader(d, &b.header, 32), (MMRESULT)MMSYSERR_NOERROR) << "preparing twice is harmless";
    EXPECT_EQ(waveOutWrite(d, &b.header, 32), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(b.header.dwFlags, DWORD(WHDR_PREPARED | WHDR_INQUEUE));

    EXPECT_EQ(waveOutWrite(d, &b.header, 32), (MMRESULT)WAVERR_STILLPLAYING) << "a queued header written again";
    EXPECT_EQ(waveOutUnprepareHeader(d, &b.header, 32), (MMRESULT)WAVERR_STILLPLAYING);
    // Closing with a buffer queued is refused; the device stays in open_, so the close at the end
    // still works.
    EXPECT_EQ(waveOutClose(d), (MMRESULT)WAVERR_STILLPLAYING);

    advance(100);
    EXPECT_EQ(b.header.dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));
    EXPECT_EQ(waveOutUnprepareHeader(d, &b.header, 32), (MMRESULT)MMSYSERR_NOERROR);
    // Unprepare clears only WHDR_PREPARED; WHDR_DONE stays.
    EXPECT_EQ(b.header.dwFlags, (DWORD)WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(d, &b.header, 32), (MMRESULT)MMSYSERR_NOERROR) << "unpreparing twice";
    close(d);
}

// For each format, a buffer of the given length must not be done one millisecond before its due
// time, must be done with exactly one notice at it, and must not be notified again later.
TEST_F(WaveOut, BufferCompletesAfterItsDurationWithOneNotice)
{
    struct Case
    {
        DWORD rate;
        WORD channels;
        WORD bits;
        uint32_t ms; // length of the buffer
    } cases[] = {
        {22050, 1, 16, 100}, {22050, 2, 16, 40}, {11025, 1, 8, 200}, {11025, 2, 8, 60},
        {44100, 2, 16, 30},  {8000, 1, 16, 125}, {44100, 1, 8, 10},  {48000, 2, 16, 50}, {96000, 1, 16, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bits");
        size_t before = done().size();
        HWAVEOUT d = open(pcm(c.rate, c.channels, c.bits));
        Buffer b;
        // Whole source frames in the buffer: 22050 Hz for 100 ms gives 2205 frames.
        uint64_t frames = uint64_t(c.rate) * c.ms / 1000;
        b.bytes.assign(frames * c.channels * c.bits / 8, c.bits == 8 ? 0x90 : 0x10);
        b.attach();
        // The mix runs in whole 44100 Hz frames: the buffer ends with the
        // first mixed frame past its last sample.
        uint64_t mixed_frames = (frames * 44100 + c.rate - 1) / c.rate;
        // Rounds up to whole mixer frames, then rounds those up to whole milliseconds. For 8000 Hz
        // and 125 ms: 1000 source frames become (44100000 + 7999) / 8000 = 5513 mixer frames, and
        // (5513000 + 44099) / 44100 = 126 ms, one more than the nominal length; for 22050 Hz and
        // 100 ms the result is exactly 100 ms.
        uint32_t due_ms = uint32_t((mixed_frames * 1000 + 44099) / 44100);
        play(d, b);
        // Stops one millisecond short of the due time; the buffer must still be queued and not
        // done.
        advance(due_ms - 1);
        EXPECT_EQ(done().size(), before) << "finished before its duration";
        EXPECT_TRUE(b.header.dwFlags & WHDR_INQUEUE);
        EXPECT_FALSE(b.header.dwFlags & WHDR_DONE);
        advance(1);
        auto seen = done();
        ASSERT_EQ(seen.size(), before + 1) << "expected one MM_WOM_DONE after " << due_ms << " ms";
        EXPECT_EQ(seen.back().window, kWindow);
        EXPECT_EQ(seen.back().wparam, reinterpret_cast<WPARAM>(d));
        EXPECT_EQ(seen.back().lparam, reinterpret_cast<LPARAM>(&b.header));
        EXPECT_EQ(b.header.dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));
        // Half a second more with nothing queued must add no notice for the finished buffer.
        advance(500);
        EXPECT_EQ(done().size(), before + 1) << "a finished buffer is notified once";
        EXPECT_EQ(waveOutUnprepareHeader(d, &b.header, 32), (MMRESULT)MMSYSERR_NOERROR);
        close(d);
    }
}

// Device a plays a1 (441 frames, 10 ms) then a2 (882 frames, 20 ms); device b plays b1 (1323
// frames, 30 ms) at the same time.
TEST_F(WaveOut, QueuePlaysInOrderPerDevice)
{
    HWAVEOUT a = open(pcm(44100, 1, 16));
    HWAVEOUT b = open(pcm(44100, 1, 16));
    Buffer a1 = constant16(441, 1), a2 = constant16(882, 2), b1 = constant16(1323, 4);
    play(a, a1);
    play(a, a2);
    play(b, b1);
    // Two advances: a1 must finish in the first 10 ms, before anything else.
    advance(10);
    advance(20);
    auto seen = done();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].lparam, reinterpret_cast<LPARAM>(&a1.header)) << "a1 ends at 10 ms";
    EXPECT_EQ(seen[0].wparam, reinterpret_cast<WPARAM>(a));
    // a2 (10..30 ms) and b1 (0..30 ms) end in the same pass.
    std::vector<LPARAM> rest = {seen[1].lparam, seen[2].lparam};
    EXPECT_NE(std::find(rest.begin(), rest.end(), reinterpret_cast<LPARAM>(&a2.header)), rest.end());
    EXPECT_NE(std::find(rest.begin(), rest.end(), reinterpret_cast<LPARAM>(&b1.header)), rest.end());
    auto mix = mixed();
    // Thirty ms from SetUp are 1323 stereo frames, 2646 samples. Frame 0 sums a1 and b1 (1 + 4 =
    // 5); frame 441 is the first of a2, so 2 + 4 = 6.
    ASSERT_EQ(mix.size(), 2u * 1323);
    EXPECT_EQ(mix[0], 5) << "a1 + b1";
    EXPECT_EQ(mix[2 * 441], 6) << "a2 + b1";
}

// A 441-sample ramp lasts 10 ms at 44100 Hz; with both loop flags and a count of 3 it must play
// three times back to back, 30 ms, before its single notice.
TEST_F(WaveOut, LoopCountPlaysTheBufferThatManyTimes)
{
    HWAVEOUT d = open(pcm(44100, 1, 16));
    std::vector<int16_t> ramp(441);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(i * 10);
    Buffer b = samples16(ramp);
    play(d, b, WHDR_BEGINLOOP | WHDR_ENDLOOP, 3);
    advance(29);
    EXPECT_TRUE(done().empty()) << "a loop of 3 x 10 ms ended before 30 ms";
    advance(1);
    ASSERT_EQ(done().size(), 1u);
    EXPECT_EQ(done()[0].lparam, reinterpret_cast<LPARAM>(&b.header));
    auto mix = mixed();
    ASSERT_EQ(mix.size(), 2u * 3 * 441);
    for (size_t i = 0; i < 3 * 441; ++i)
    {
        // Mono sources appear on both channels, and frame i of the mix is ramp[i % 441], so each
        // repeat starts again at the ramp's first sample.
        ASSERT_EQ(mix[2 * i], ramp[i % 441]) << "frame " << i;
        ASSERT_EQ(mix[2 * i + 1], ramp[i % 441]) << "frame " << i;
    }
    // The spy's record of the write keeps the flags as prepared, the loop count and the device.
    auto w = spy::writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].flags, DWORD(WHDR_PREPARED | WHDR_BEGINLOOP | WHDR_ENDLOOP));
    EXPECT_EQ(w[0].loops, 3u);
    EXPECT_EQ(w[0].device, d);
}

// Each case states how many 10 ms plays the header must get: a count of 0 or 1 plays once, 5 plays
// five times, and a count without both loop flags is ignored.
TEST_F(WaveOut, LoopFlagsAndCounts)
{
    struct Case
    {
        DWORD flags;
        DWORD loops;
        uint32_t plays;
    } cases[] = {
        {WHDR_BEGINLOOP | WHDR_ENDLOOP, 0, 1},
        {WHDR_BEGINLOOP | WHDR_ENDLOOP, 1, 1},
        {WHDR_BEGINLOOP | WHDR_ENDLOOP, 5, 5},
        {WHDR_BEGINLOOP, 4, 1}, // a loop needs both ends on the header
        {WHDR_ENDLOOP, 4, 1},
        {0, 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << ", loops " << c.loops);
        size_t before = done().size();
        HWAVEOUT d = open(pcm(44100, 2, 16));
        Buffer b = constant16(2 * 441, 7);
        play(d, b, c.flags, c.loops);
        // For 5 plays this waits 49 ms and expects no notice, then the 50th millisecond brings it.
        advance(10 * c.plays - 1);
        EXPECT_EQ(done().size(), before);
        advance(1);
        EXPECT_EQ(done().size(), before + 1) << "expected " << c.plays << " plays";
        close(d);
    }
}

// Both counts tried are large enough to keep a 220-sample buffer at 22050 Hz looping through the
// whole 5 s wait with no notice; reset then ends it, marks it done without a notice and leaves
// silence.
TEST_F(WaveOut, EndlessLoopPlaysUntilResetWithoutNotice)
{
    const DWORD endless[] = {0xFFFFFFFFu, 0x7FFFFFFFu};
    for (DWORD loops : endless)
    {
        HWAVEOUT d = open(pcm(22050, 1, 16));
        Buffer b = constant16(220, 1000);
        play(d, b, WHDR_BEGINLOOP | WHDR_ENDLOOP, loops);
        clear_mix();
        advance(5000);
        EXPECT_TRUE(done().empty()) << "loops " << loops;
        auto mix = mixed();
        ASSERT_FALSE(mix.empty());
        EXPECT_EQ(mix.back(), 1000) << "still playing after 5 s";
        EXPECT_EQ(waveOutReset(d), (MMRESULT)MMSYSERR_NOERROR);
        // After reset the header is done and no longer queued.
        EXPECT_EQ(b.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), (DWORD)WHDR_DONE);
        clear_mix();
        advance(100);
        EXPECT_TRUE(done().empty()) << "no MM_WOM_DONE for a reset buffer";
        for (int16_t s : mixed())
            ASSERT_EQ(s, 0) << "silence after reset";
        close(d);
    }
}

// Three 100 ms stereo buffers are queued and the first is half played when reset returns all
// three, marked prepared and done, with no MM_WOM_DONE for any of them, even after a further
// second.
TEST_F(WaveOut, ResetReturnsEveryBufferWithoutNotices)
{
    HWAVEOUT d = open(pcm(22050, 2, 16));
    Buffer b1 = constant16(2 * 2205, 10), b2 = constant16(2 * 2205, 20), b3 = constant16(2 * 2205, 30);
    play(d, b1);
    play(d, b2);
    play(d, b3);
    advance(50);
    EXPECT_EQ(waveOutReset(d), (MMRESULT)MMSYSERR_NOERROR);
    for (Buffer* b : {&b1, &b2, &b3})
        EXPECT_EQ(b->header.dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));
    advance(1000);
    EXPECT_TRUE(done().empty());
    EXPECT_EQ(waveOutReset(d), (MMRESULT)MMSYSERR_NOERROR) << "reset of an idle device";
    // The next buffer plays from its start and is notified as usual.
    clear_mix();
    play(d, b1);
    advance(100);
    ASSERT_EQ(done().size(), 1u);
    EXPECT_EQ(done()[0].lparam, reinterpret_cast<LPARAM>(&b1.header));
    // The replayed b1 must start at its first sample, value 10, not where reset cut it off.
    EXPECT_EQ(mixed().at(0), 10);
    // b2 was returned by the reset still prepared, so it can be unprepared without playing again.
    EXPECT_EQ(waveOutUnprepareHeader(d, &b2.header, 32), (MMRESULT)MMSYSERR_NOERROR);
    close(d);
}

// The ramp's sample i has value i, so the captured mix shows exactly where playback stopped and
// resumed. 40 ms at 44100 Hz is 1764 frames, the paused second is 44100 frames of silence, and the
// remaining 2646 frames take 60 ms.
TEST_F(WaveOut, PauseHoldsThePositionAndRestartResumes)
{
    HWAVEOUT d = open(pcm(44100, 1, 16));
    std::vector<int16_t> ramp(4410);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(i);
    Buffer b = samples16(ramp);
    play(d, b);
    advance(40);
    EXPECT_EQ(waveOutPause(d), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutPause(d), (MMRESULT)MMSYSERR_NOERROR) << "pausing twice";
    advance(1000);
    EXPECT_TRUE(done().empty()) << "a paused device finished its buffer";
    // A paused device still holds its queued buffer, so closing it is refused.
    EXPECT_EQ(waveOutClose(d), (MMRESULT)WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutRestart(d), (MMRESULT)MMSYSERR_NOERROR);
    advance(59);
    EXPECT_TRUE(done().empty());
    advance(1);
    EXPECT_EQ(done().size(), 1u);
    // The mix: 40 ms of ramp, 1 s of silence, then the ramp goes on where it stopped.
    auto mix = mixed();
    ASSERT_EQ(mix.size(), 2u * (1764 + 44100 + 2646));
    EXPECT_EQ(mix[2 * 1763], 1763);
    EXPECT_EQ(mix[2 * 1764], 0);
    EXPECT_EQ(mix[2 * (1764 + 44099)], 0);
    // The first frame after the pause must carry sample 1764, the one after the last sample
    // played.
    EXPECT_EQ(mix[2 * (1764 + 44100)], 1764) << "restart resumes at the held position";
    EXPECT_EQ(mix.back(), 4409);
}

// Two devices play constant buffers at once; their sum must be clamped to the 16-bit range, so
// 30000 + 30000 gives 32767 and -30000 + -30000 gives -32768, while sums inside the range pass
// unchanged.
TEST_F(WaveOut, MixSaturatesAndHonoursVolume)
{
    struct Case
    {
        int16_t a;
        int16_t b;
        int16_t expected;
    } cases[] = {
        {30000, 30000, 32767}, {-30000, -30000, -32768}, {20000, -5000, 15000}, {32767, 1, 32767}, {-32768, -1, -32768},
    };
    for (const Case& c : cases)
    {
        HWAVEOUT x = open(pcm(44100, 1, 16));
        HWAVEOUT y = open(pcm(44100, 1, 16));
        Buffer bx = constant16(441, c.a), by = constant16(441, c.b);
        clear_mix();
        play(x, bx);
        play(y, by);
        advance(10);
        auto mix = mixed();
        // 441 mono frames become 882 stereo samples; both the first and the last must equal the
        // clamped sum.
        ASSERT_EQ(mix.size(), 882u);
        EXPECT_EQ(mix[0], c.expected) << c.a << " + " << c.b << ": expected " << c.expected << ", got " << mix[0];
        EXPECT_EQ(mix[881], c.expected);
        close(x);
        close(y);
    }
}

// The low word of the volume scales the left channel and the high word the right: 0x8000FFFF keeps
// 16000 on the left and halves it to 8000 on the right, and 0x40004000 quarters both to 4000.
TEST_F(WaveOut, VolumePerDeviceAndChannel)
{
    HWAVEOUT d = open(pcm(44100, 1, 16));
    HWAVEOUT other = open(pcm(44100, 1, 16));
    DWORD v = 0;
    EXPECT_EQ(waveOutGetVolume(d, &v), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0xFFFFFFFFu) << "a new device plays at full volume";
    struct Case
    {
        DWORD volume;
        int16_t left;
        int16_t right;
    } cases[] = {
        {0xFFFFFFFFu, 16000, 16000}, {0x8000FFFFu, 16000, 8000}, {0xFFFF8000u, 8000, 16000},
        {0x00000000u, 0, 0},         {0x40004000u, 4000, 4000},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(waveOutSetVolume(d, c.volume), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutGetVolume(d, &v), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(v, c.volume);
        Buffer b = constant16(441, 16000);
        clear_mix();
        play(d, b);
        advance(10);
        auto mix = mixed();
        ASSERT_EQ(mix.size(), 882u);
        EXPECT_EQ(mix[0], c.left) << "volume " << std::hex << c.volume;
        EXPECT_EQ(mix[1], c.right) << "volume " << std::hex << c.volume;
    }
    // The other device, never set, must still read full volume.
    EXPECT_EQ(waveOutGetVolume(other, &v), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0xFFFFFFFFu) << "volume is per device";
    // The spy's record of the first device carries the last volume set, the quarter setting.
    EXPECT_EQ(spy::devices().at(0).volume, 0x40004000u);
}

// Each case plays a short buffer for 1 ms and compares the first mixed frames. 8-bit samples are
// unsigned around 0x80 and scaled by 256: 0xFF gives 32512, 0x00 gives -32768, 0x81 gives 256.
// Mono is copied to both channels, and lower rates are linearly interpolated: at 22050 Hz each
// source sample yields two mixer frames (0, 500, 1000, ...), at 11025 Hz four (0, 100, 200, 300,
// 400).
TEST_F(WaveOut, SampleFormatsAndResampling)
{
    struct Case
    {
        const char* what;
        WAVEFORMATEX format;
        Buffer buffer;
        std::vector<int16_t> expected; // first mixed frames, left and right
    } cases[] = {
        {"8-bit mono", pcm(44100, 1, 8), bytes8({0x80, 0xFF, 0x00, 0x81}),
         {0, 0, 32512, 32512, -32768, -32768, 256, 256}},
        {"8-bit stereo", pcm(44100, 2, 8), bytes8({0x00, 0xFF, 0x90, 0x70}), {-32768, 32512, 4096, -4096}},
        {"16-bit stereo", pcm(44100, 2, 16), samples16({100, -100, 200, -200}), {100, -100, 200, -200}},
        {"22050 Hz interpolates", pcm(22050, 1, 16), samples16({0, 1000, 2000, 2000}),
         {0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000}},
        {"11025 Hz interpolates", pcm(11025, 1, 16), samples16({0, 400, 400}),
         {0, 0, 100, 100, 200, 200, 300, 300, 400, 400}},
    };
    // By reference because play() prepares and queues the header stored in the case itself, which
    // must stay in place while it plays.
    for (Case& c : cases)
    {
        HWAVEOUT d = open(c.format);
        clear_mix();
        play(d, c.buffer);
        advance(1);
        auto mix = mixed();
        ASSERT_GE(mix.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(mix[i], c.expected[i]) << c.what << " sample " << i;
        close(d);
    }
}

// A buffer with no bytes and one of 3 bytes, less than a 4-byte stereo 16-bit frame, hold no whole
// frame; both must still complete, in queue order, within a millisecond.
TEST_F(WaveOut, EmptyAndOddLengthBuffersComplete)
{
    HWAVEOUT d = open(pcm(44100, 2, 16));
    Buffer empty;
    empty.attach();
    Buffer odd = bytes8({1, 2, 3}); // less than one 4-byte frame
    play(d, empty);
    play(d, odd);
    advance(1);
    auto seen = done();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].lparam, reinterpret_cast<LPARAM>(&empty.header));
    EXPECT_EQ(seen[1].lparam, reinterpret_cast<LPARAM>(&odd.header));
    Buffer looped;
    looped.attach();
    play(d, looped, WHDR_BEGINLOOP | WHDR_ENDLOOP, 0xFFFFFFFFu);
    advance(1);
    // An endless loop over an empty buffer must complete too rather than loop forever without
    // producing a frame.
    EXPECT_EQ(done().size(), 3u) << "an endless loop of nothing must still end";
    close(d);
}

// Records 20 ms of mix to a WAV file in the OS_DEVICE_ROOT directory, then stops; the 10 ms mixed
// afterwards must not appear in it.
TEST_F(WaveOut, RecordedWavHoldsTheMix)
{
    std::string path = std::string(getenv("OS_DEVICE_ROOT")) + "/mix.wav";
    ASSERT_TRUE(os::sound::record_mix_to(path));
    HWAVEOUT d = open(pcm(44100, 2, 16));
    std::vector<int16_t> s;
    for (int i = 0; i < 441; ++i)
    {
        s.push_back(int16_t(i * 50));
        s.push_back(int16_t(-i * 50));
    }
    Buffer b = samples16(s);
    play(d, b);
    advance(20);
    os::sound::stop_recording();
    advance(10); // mixed after the end: not in the file

    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Read into a buffer far larger than expected and shrunk to the bytes read, so a file with
    // extra data fails the size check below.
    std::vector<uint8_t> file(100000);
    file.resize(fread(file.data(), 1, file.size(), f));
    fclose(f);
    // 20 ms at 44100 Hz is 882 stereo frames of 4 bytes after the 44-byte header.
    ASSERT_EQ(file.size(), 44u + 882 * 4);
    // Reads an unsigned little-endian value of 2 or 4 bytes at a byte offset.
    auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(file[at + i]) << (8 * i);
        return v;
    };
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    EXPECT_EQ(le(4, 4), file.size() - 8);
    EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
    // Header fields: fmt size 16, PCM tag 1, 2 channels, 44100 Hz, 176400 bytes per second (44100
    // x 4), block align 4, 16 bits, and the data size.
    struct Field
    {
        size_t at;
        int bytes;
        uint32_t expected;
    } fields[] = {{16, 4, 16}, {20, 2, 1}, {22, 2, 2}, {24, 4, 44100}, {28, 4, 176400}, {32, 2, 4}, {34, 2, 16},
                  {40, 4, 882 * 4}};
    for (const Field& fld : fields)
        EXPECT_EQ(le(fld.at, fld.bytes), fld.expected) << "header field at " << fld.at;
    EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
    // The first 882 samples are the buffer's 441 stereo frames; the 882 samples after them, the
    // second 10 ms, must be silence.
    for (size_t i = 0; i < 882; ++i)
    {
        int16_t expected = i < s.size() ? s[i] : 0;
        ASSERT_EQ(int16_t(le(44 + 2 * i, 2)), expected) << "sample " << i;
    }
    for (size_t i = 882; i < 1764; ++i)
        ASSERT_EQ(int16_t(le(44 + 2 * i, 2)), 0) << "sample " << i << " after the buffer ended";
    close(d);
}

TEST_F(WaveOut, RecordingToAnUnwritablePathFails)
{
    // A path in a folder that does not exist must make record_mix_to fail; stop_recording is
    // called after it anyway.
    EXPECT_FALSE(os::sound::record_mix_to("/nonexistent-folder/x/mix.wav"));
    os::sound::stop_recording();
}

// Filled by wave_proc, a plain function callback with no access to the fixture; cleared at the
// start of the test that uses it.
std::vector<std::pair<UINT, DWORD_PTR>> g_calls;
DWORD_PTR g_instance_seen = 0;

// Records each message with its first parameter, and the instance value it was given.
void CALLBACK wave_proc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    g_calls.push_back({msg, param1});
    g_instance_seen = instance;
}

TEST_F(WaveOut, FunctionCallbackGetsOpenDoneAndClose)
{
    g_calls.clear();
    WAVEFORMATEX f = pcm(44100, 1, 16);
    HWAVEOUT d = nullptr;
    // Opened directly rather than through open(), so the device is not in open_ and the test
    // closes it itself; 0xABCD is the instance value that must come back on each call.
    ASSERT_EQ(waveOutOpen(&d, 0, &f, reinterpret_cast<DWORD_PTR>(wave_proc), 0xABCD, CALLBACK_FUNCTION),
              (MMRESULT)MMSYSERR_NOERROR);
    Buffer b = constant16(441, 1);
    play(d, b);
    advance(10);
    EXPECT_EQ(waveOutClose(d), (MMRESULT)MMSYSERR_NOERROR);
    const std::vector<std::pair<UINT, DWORD_PTR>> expected = {
        {WOM_OPEN, 0}, {WOM_DONE, reinterpret_cast<DWORD_PTR>(&b.header)}, {WOM_CLOSE, 0}};
    // The function gets WOM_OPEN, WOM_DONE with the header address and WOM_CLOSE, in that order,
    // and no window notice is posted.
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(g_instance_seen, 0xABCDu);
    EXPECT_TRUE(notices().empty()) << "nothing is posted for a function callback";
}

// With CALLBACK_NULL nobody is told, but the buffer still goes from queued to done on the clock.
TEST_F(WaveOut, NullCallbackStillCompletesBuffers)
{
    WAVEFORMATEX f = pcm(22050, 1, 16);
    HWAVEOUT d = nullptr;
    ASSERT_EQ(waveOutOpen(&d, 0, &f, 0, 0, CALLBACK_NULL), (MMRESULT)MMSYSERR_NOERROR);
    Buffer b = constant16(2205, 1);
    play(d, b);
    advance(100);
    EXPECT_EQ(b.header.dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(waveOutClose(d), (MMRESULT)MMSYSERR_NOERROR);
}

// The spy keeps closed devices in its list, in open order, with their format, callback and flags,
// until reset_spy drops them and keeps only the open ones.
TEST_F(WaveOut, SpyListsDevicesWithTheirFormat)
{
    HWAVEOUT a = open(pcm(22050, 1, 16));
    HWAVEOUT b = open(pcm(11025, 2, 8));
    close(a);
    auto list = spy::devices();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].handle, a);
    EXPECT_TRUE(list[0].closed);
    EXPECT_EQ(list[0].format.nSamplesPerSec, 22050u);
    EXPECT_EQ(list[0].callback, reinterpret_cast<DWORD_PTR>(kWindow));
    EXPECT_EQ(list[0].flags, (DWORD)CALLBACK_WINDOW);
    EXPECT_EQ(list[1].handle, b);
    EXPECT_FALSE(list[1].closed);
    EXPECT_EQ(list[1].format.wBitsPerSample, 8);
    EXPECT_EQ(spy::open_count(), 1);
    spy::reset_spy();
    EXPECT_EQ(spy::devices().size(), 1u) << "reset_spy keeps the open devices";
}

// The mixer runs at 44100 frames per second of virtual clock whatever the device's own rate, here
// 22050 Hz.
TEST_F(WaveOut, MixerRunsOnTheVirtualClock)
{
    HWAVEOUT d = open(pcm(22050, 1, 16));
    uint64_t before = spy::frames_mixed();
    advance(1000);
    EXPECT_EQ(spy::frames_mixed() - before, 44100u);
    EXPECT_TRUE(os::host::headless::audio_running());
    close(d);
}

} // namespace
