// Without an audio device on the host, buffers still complete and notices
// still come: the mixer then runs on the real clock and discards its output.
#include <os/mmsystem.h>

#include "os/host/host.h"
#include "os/sound/sound_test_api.h"
#include "wave_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// A back end whose audio stream cannot be opened (a desktop without sound).
class SilentBackend : public os::host::Backend
{
public:
    const char* name() const override { return "silent"; }
    uint64_t now_ms() override { return 0; }
    void sleep_ms(uint32_t) override {}
    void present(const RECT*) override {}
    bool poll_event(os::host::Event&) override { return false; }
    bool wait_event(os::host::Event&, uint32_t) override { return false; }
    void wake() override {}
    int message_box(const std::u16string&, const std::u16string&, UINT) override { return 1; }
    void text_input(bool) override {}
    void set_cursor(int) override {}
    bool audio_start(int, os::host::AudioFill, void*) override
    {
        ++starts;
        return false;
    }
    void audio_stop() override {}

    std::atomic<int> starts{0};
};

// What happens without an audio device, in one line: how often the mixer
// asked the back end for a stream (after the first open and after the
// second), whether the buffer came back done, and every call that failed.
void playWithoutAnAudioDevice()
{
    static SilentBackend backend; // outlives the mixer's thread
    os::host::set_backend(&backend);
    std::atomic<int> done{0};
    os::sound::test::set_notifier([&](const os::sound::test::NoticeRecord& r) {
        if (r.message == MM_WOM_DONE)
            ++done;
    });
    std::string failed;
    auto check = [&failed](MMRESULT result, const char* call) {
        if (result != MMSYSERR_NOERROR)
            failed += std::string(" ") + call;
    };
    WAVEFORMATEX f = wave_test::pcm(44100, 2, 16);
    HWAVEOUT d = nullptr;
    check(waveOutOpen(&d, WAVE_MAPPER, &f, 0x1000, 0, CALLBACK_WINDOW), "waveOutOpen");
    const int startsAfterOpen = backend.starts.load();
    wave_test::Buffer b = wave_test::constant16(2 * 441, 500); // 10 ms
    WAVEHDR& h = b.header;
    check(waveOutPrepareHeader(d, &h, 32), "waveOutPrepareHeader");
    check(waveOutWrite(d, &h, 32), "waveOutWrite");
    // Real time passes here; wait generously, asserting only that it ends.
    for (int i = 0; i < 10000 && done.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool headerDone = h.dwFlags & WHDR_DONE;
    check(waveOutClose(d), "waveOutClose");
    HWAVEOUT second = nullptr;
    check(waveOutOpen(&second, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), "second waveOutOpen");
    const int startsAfterSecondOpen = backend.starts.load();
    check(waveOutClose(second), "second waveOutClose");
    os::sound::test::set_notifier({});
    std::fprintf(stderr, "starts %d then %d, done notices %d, header done %d, failed:%s.\n", startsAfterOpen,
                 startsAfterSecondOpen, done.load(), int(headerDone), failed.c_str());
    std::exit(0);
}

// The mixer starts its stream once per process, from the back end it meets
// first: the test runs in a process of its own (the tests before this one in
// the program have started it on the headless back end). The mixer asks the
// back end for a stream first, the buffer completes and its notice comes
// once, and a second open asks for no stream again.
TEST(WaveOutNullDevice, BuffersCompleteWithoutAHostAudioDevice)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playWithoutAnAudioDevice(), ::testing::ExitedWithCode(0),
                "starts 1 then 1, done notices 1, header done 1, failed:\\.");
}

} // namespace
