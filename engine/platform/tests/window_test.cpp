// window_test.cpp -- the window framework: message order, life, timers, controls
#include "engine/platform/present_filter.h"
#include "engine/platform/window.h"

#include "os/testing/host.h"
#include "os/testing/user.h"

#include <gtest/gtest.h>

#include <os/windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace headless = os::host::headless;

namespace {

// Every recorder and listener appends here, and tests compare it by exact text and order, so each
// test clears it just before the step it checks.
std::vector<std::string> g_log;

// The format attribute lets the compiler check each call's arguments against its format string;
// output longer than 159 characters is cut short by vsnprintf.
std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...)
{
    char buf[160];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// Records every virtual operation in g_log, prefixed with its name.
class RecordingWindow : public Window
{
public:
    // Top-level recorders all default to the title "Recording", so two of them alive at once need
    // different titles: SingleInstance shows that a second create with the same class and title
    // fails.
    RecordingWindow(const char* name, HWND parentHandle = nullptr, const WCHAR* title = u"Recording")
        : Window(title, parentHandle, false), name(name)
    {
    }
    // Logs directly rather than through log(). ChildrenAreOwned expects "frame.deleted" before its
    // child's line because this derived destructor runs before the base Window destructor deletes
    // the children.
    ~RecordingWindow() override { g_log.push_back(name + ".deleted"); }

    void onCreate() override { log("onCreate"); }
    void onDestroy() override { log("onDestroy"); }
    // visible is logged as 0 or 1; status is ignored.
    void onShow(bool visible, LPARAM status) override { log(text("onShow(%d)", visible)); }
    // Returning allowClose lets a test refuse a WM_CLOSE, as CloseAsksTheWindow does, and still
    // leave the window open.
    bool onClose() override
    {
        log("onClose");
        return allowClose;
    }
    void onPaint(PAINTSTRUCT*) override { log("onPaint"); }
    void onSetFocus() override { log("onSetFocus"); }
    void onKillFocus() override { log("onKillFocus"); }
    void onActivated(bool active) override { log(text("onActivated(%d)", active)); }
    void onEraseBackground() override { log("onEraseBackground"); }
    void onTimer() override { log("onTimer"); }
    // Logs and then forwards to Window::present, so the base behaviour still runs; the paint case
    // in MessageOrderTable expects this line right after onPaint.
    void present(const RECT* rect, int zoom256) override
    {
        log(text("present(%d)", zoom256));
        Window::present(rect, zoom256);
    }
    // The message is printed in hex and phase is printed too; the table shows phase 0 before the
    // mouse listener's line and phase 1 after it.
    void onMouse(UINT message, WPARAM keys, int x, int y, int phase) override
    {
        log(text("onMouse(%x,%d,%d,%d)", message, x, y, phase));
    }
    void onKey(UINT message, int key) override { log(text("onKey(%x,%d)", message, key)); }
    void onActivate(bool active) override { log(text("onActivate(%d)", active)); }
    void afterCreate() override { log("afterCreate"); }
    void afterDestroy() override { log("afterDestroy"); }
    void onAddChild(Window* child, int x, int y, int w, int h) override { log("onAddChild"); }
    void onRemoveChild(Window* child) override { log("onRemoveChild"); }

    // Each line is prefixed with this window's name, so one log can hold the lines of a frame and
    // its children.
    void log(const std::string& what) { g_log.push_back(name + "." + what); }

    std::string name;
    // Defaults to true, so a close goes ahead unless a test turns this off.
    bool allowClose = true;
};

// One object serves as all three listeners, and its lines carry no window prefix, which keeps them
// apart from RecordingWindow's own lines in the expected lists.
class Listeners : public CommandListener, public MouseListener, public KeyListener
{
public:
    void onCommand(Window*, int notification, int id, HWND) override
    {
        g_log.push_back(text("command(%x,%d)", notification, id));
    }
    void onMouse(Window*, UINT message, WPARAM, int x, int y) override
    {
        g_log.push_back(text("mouse(%x,%d,%d)", message, x, y));
    }
    void onKey(Window*, UINT message, int key) override { g_log.push_back(text("key(%x,%d)", message, key)); }
};

// A native control of the given class, made a child of frame.
RecordingWindow* addControl(RecordingWindow& frame, const char* name, const WCHAR* className)
{
    // The frame's handle and an empty title are passed; replacing the class name with className
    // makes the child a native control of that class.
    auto* control = new RecordingWindow(name, frame.getHandle(), u"");
    control->windowClass.lpszClassName = className;
    control->style = WS_CHILD | WS_VISIBLE;
    // A failed addChild is reported with the control's name, but the pointer is still returned and
    // the test goes on.
    EXPECT_TRUE(frame.addChild(control, 10, 10, 100, 100)) << name;
    return control;
}

// The log's last n lines.
std::vector<std::string> tail(size_t n)
{
    // min keeps the start from going before begin(): with two lines logged and n = 5, both lines
    // come back.
    return std::vector<std::string>(g_log.end() - std::min(n, g_log.size()), g_log.end());
}

// Takes and dispatches every message waiting now; counts the WM_TIMER and
// WM_QUIT among them.
struct Pumped
{
    // Counts only WM_TIMER messages, because the minimise test compares this count with zero.
    int timers = 0;
    bool quit = false;
};

Pumped drain()
{
    Pumped seen;
    MSG msg;
    // Keeps going until the queue is empty, so messages posted while earlier ones are dispatched
    // are taken in the same call.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // The comparison adds 1 or 0.
        seen.timers += msg.message == WM_TIMER;
        // Once a WM_QUIT has been seen, this stays set for the rest of the drain.
        seen.quit = seen.quit || msg.message == WM_QUIT;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return seen;
}

int pump()
{
    // Empties the whole queue, so a WM_QUIT among the messages is taken here and lost to a later
    // quitPosted call.
    return drain().timers;
}

bool quitPosted()
{
    // Also dispatches and discards any timer messages, so a later pump() will not count them.
    return drain().quit;
}

} // namespace

TEST(Window, CreateAndDestroyOrder)
{
    g_log.clear();
    // Built on the heap because the test destroys the window first and deletes the object only at
    // the end.
    auto* frame = new RecordingWindow("frame");
    ASSERT_TRUE(frame->create(0, 0, 240, 320));
    // fromHandle must map the native handle back to this very object.
    EXPECT_EQ(Window::fromHandle(frame->getHandle()), frame);
    auto created = g_log;
    ASSERT_GE(created.size(), 2u);
    EXPECT_EQ(created[0], "frame.onCreate");
    EXPECT_EQ(created[1], "frame.afterCreate");
    EXPECT_NE(frame->getWindowDC(), nullptr);
    HWND handle = frame->getHandle();
    // Clears the messages from creation, so the quitPosted check below sees only what destroy
    // posted.
    pump();
    g_log.clear();
    EXPECT_TRUE(frame->destroy());
    // Only the last two lines are compared, so any other lines logged during destroy do not matter
    // here.
    EXPECT_EQ(tail(2), (std::vector<std::string>{"frame.onDestroy", "frame.afterDestroy"}));
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(quitPosted()) << "a top-level window ends the loop when it goes";
    delete frame;
}

TEST(Window, MessageOrderTable)
{
    RecordingWindow frame("frame");
    ASSERT_TRUE(frame.create(0, 0, 240, 320));
    // The child is never deleted here; the frame owns it once addChild succeeds, as
    // ChildrenAreOwned shows.
    auto* child = new RecordingWindow("child", frame.getHandle());
    child->style = WS_CHILD | WS_VISIBLE;
    ASSERT_TRUE(frame.addChild(child, 0, 0, 100, 100));
    Listeners listeners;
    frame.setCommandListener(&listeners);
    frame.setMouseListener(&listeners);
    frame.setKeyListener(&listeners);
    pump();

    struct Case
    {
        const char* what;
        UINT message;
        WPARAM w;
        LPARAM l;
        std::vector<std::string> expected;
    };
    // Messages are logged in hex (WM_KEYDOWN is 100, WM_LBUTTONDOWN is 201). The coordinates are
    // signed 16-bit values, so 0xFFF6 gives x = -10 and 0xFFFE gives y = -2. MAKEWPARAM(12, 3)
    // puts id 12 in the low word and notification 3 in the high word, which gives command(3,12).
    // Only Window::kTimerId reaches onTimer.
    const Case cases[] = {
        {"activate", WM_ACTIVATE, WA_ACTIVE, 0,
         {"child.onActivate(1)", "frame.onActivate(1)", "frame.onActivated(1)"}},
        {"deactivate", WM_ACTIVATE, WA_INACTIVE, 0,
         {"child.onActivate(0)", "frame.onActivate(0)", "frame.onActivated(0)"}},
        {"key down", WM_KEYDOWN, VK_LEFT, 0, {"frame.onKey(100,37)", "key(100,37)"}},
        {"key up", WM_KEYUP, VK_RETURN, 0, {"frame.onKey(101,13)", "key(101,13)"}},
        {"pen down left of the window", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0xFFF6, 5),
         {"frame.onMouse(201,-10,5,0)", "mouse(201,-10,5)", "frame.onMouse(201,-10,5,1)"}},
        {"pen move above the window", WM_MOUSEMOVE, 0, MAKELPARAM(7, 0xFFFE),
         {"frame.onMouse(200,7,-2,0)", "mouse(200,7,-2)", "frame.onMouse(200,7,-2,1)"}},
        {"double click goes to default processing", WM_LBUTTONDBLCLK, 0, 0, {}},
        {"command", WM_COMMAND, MAKEWPARAM(12, 3), 0, {"command(3,12)"}},
        {"own timer", WM_TIMER, Window::kTimerId, 0, {"frame.onTimer"}},
        {"other timer", WM_TIMER, 5, 0, {}},
        {"show", WM_SHOWWINDOW, 1, 0, {"frame.onShow(1)"}},
        {"hide", WM_SHOWWINDOW, 0, 0, {"frame.onShow(0)"}},
        {"erase", WM_ERASEBKGND, 0, 0, {"frame.onEraseBackground"}},
        {"focus", WM_SETFOCUS, 0, 0, {"frame.onSetFocus"}},
        {"focus lost", WM_KILLFOCUS, 0, 0, {"frame.onKillFocus"}},
        {"paint", WM_PAINT, 0, 0, {"frame.onPaint", "frame.present(-1)"}},
    };
    for (const Case& c : cases)
    {
        g_log.clear();
        // SendMessageW runs the window procedure before returning, so the log is complete when it
        // is compared.
        SendMessageW(frame.getHandle(), c.message, c.w, c.l);
        EXPECT_EQ(g_log, c.expected) << c.what;
    }
}

TEST(Window, EditFocusNotificationsMoveTheInputPanel)
{
    RecordingWindow frame("frame");
    ASSERT_TRUE(frame.create(0, 0, 240, 320));
    Listeners listeners;
    frame.setCommandListener(&listeners);
    g_log.clear();
    // EN_SETFOCUS is 0x100 and EN_KILLFOCUS is 0x200. Besides showing and hiding the headless text
    // input, the window still passes both notifications to the command listener, as the last check
    // expects.
    SendMessageW(frame.getHandle(), WM_COMMAND, MAKEWPARAM(4, EN_SETFOCUS), 0);
    EXPECT_EQ(headless::text_input_state(), 1);
    SendMessageW(frame.getHandle(), WM_COMMAND, MAKEWPARAM(4, EN_KILLFOCUS), 0);
    EXPECT_EQ(headless::text_input_state(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"command(100,4)", "command(200,4)"}));
}

TEST(Window, CloseAsksTheWindow)
{
    RecordingWindow frame("frame");
    ASSERT_TRUE(frame.create(0, 0, 240, 320));
    frame.allowClose = false;
    SendMessageW(frame.getHandle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(frame.getHandle())) << "onClose said no";
    frame.allowClose = true;
    // The handle is saved before the close so that IsWindow can check it after the window is gone.
    HWND handle = frame.getHandle();
    g_log.clear();
    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(handle));
    ASSERT_FALSE(g_log.empty());
    // onClose must come first; the destroy steps end the sequence.
    EXPECT_EQ(g_log.front(), "frame.onClose");
    EXPECT_EQ(tail(2), (std::vector<std::string>{"frame.onDestroy", "frame.afterDestroy"}));
}

TEST(Window, ControlColoursComeFromTheWindow)
{
    RecordingWindow frame("frame");
    ASSERT_TRUE(frame.create(0, 0, 240, 320));
    // Each part keeps only its low 8 bits, so 0x112 becomes 0x12. The COLORREF layout is
    // 0x00BBGGRR, so (0x12, 0x34, 0x56) gives 0x563412.
    frame.setTextColor(0x112, 0x34, 0x56); // masked to 8 bits each
    frame.setBackgroundColor(1, 2, 3);
    EXPECT_EQ(frame.getTextColor(), 0x563412u);
    EXPECT_EQ(frame.getBackgroundColor(), 0x030201u);
    HDC dc = GetDC(frame.getHandle());
    // Each control-colour message must return the window's background brush and also set the DC's
    // text and background colours.
    for (UINT message : {WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN, WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC})
    {
        LRESULT brush = SendMessageW(frame.getHandle(), message, reinterpret_cast<WPARAM>(dc), 0);
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(frame.getBackgroundBrush())) << message;
        EXPECT_EQ(GetTextColor(dc), 0x563412u);
        EXPECT_EQ(GetBkColor(dc), 0x030201u);
    }
    // WM_CTLCOLORDLG is not answered with that brush.
    EXPECT_NE(SendMessageW(frame.getHandle(), WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), 0),
              reinterpret_cast<LRESULT>(frame.getBackgroundBrush()));
    ReleaseDC(frame.getHandle(), dc);
}

TEST(Window, SingleInstance)
{
    RecordingWindow first("first", nullptr, u"Only One");
    RecordingWindow second("second", nullptr, u"Only One");
    RecordingWindow other("other", nullptr, u"Another Title");
    ASSERT_TRUE(first.create(0, 0, 240, 320));
    // A second window with the same class and title fails, leaves its handle null and brings the
    // first window to the front.
    EXPECT_FALSE(second.create(0, 0, 240, 320));
    EXPECT_EQ(second.getHandle(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), first.getHandle());
    EXPECT_TRUE(other.create(0, 0, 240, 320)) << "another title is another program";
    // With this flag set, the same object can be created even though "Only One" still exists.
    second.allowMultipleInstances = true;
    EXPECT_TRUE(second.create(0, 0, 240, 320));
    second.destroy();
    first.destroy();
    RecordingWindow third("third", nullptr, u"Only One");
    EXPECT_TRUE(third.create(0, 0, 240, 320)) << "the first one is gone";
}

TEST(Window, ChildrenAreOwned)
{
    os::testing::take_quit_request();
    g_log.clear();
    auto* frame = new RecordingWindow("frame");
    ASSERT_TRUE(frame->create(0, 0, 240, 320));
    auto* a = new RecordingWindow("a", frame->getHandle());
    a->style = WS_CHILD | WS_VISIBLE;
    a->controlId = 17;
    // b is made with no parent handle; addChild sets its native parent to the frame, as the
    // GetParent check shows.
    auto* b = new RecordingWindow("b");
    b->style = WS_CHILD;
    ASSERT_TRUE(frame->addChild(a, 0, 0, 10, 10));
    // Adding the same child twice is refused.
    EXPECT_FALSE(frame->addChild(a, 0, 0, 10, 10)) << "already a child";
    ASSERT_TRUE(frame->addChild(b, 0, 0, 10, 10));
    EXPECT_EQ(frame->getChildCount(), 2);
    // findChild looks up controlId, and the same value becomes the native control ID.
    EXPECT_EQ(frame->findChild(17), a);
    EXPECT_EQ(frame->findChild(99), nullptr);
    EXPECT_EQ(b->getParent(), frame);
    EXPECT_EQ(GetParent(b->getHandle()), frame->getHandle());
    EXPECT_EQ(GetDlgCtrlID(a->getHandle()), 17);

    HWND bHandle = b->getHandle();
    // Removing a child destroys its native window but not its object, and posts no quit because
    // the child is not top-level.
    frame->removeChild(b);
    EXPECT_FALSE(IsWindow(bHandle));
    EXPECT_FALSE(quitPosted()) << "only a top-level window ends the loop";
    EXPECT_EQ(frame->getChildCount(), 1);
    delete b; // removed children are the caller's

    HWND frameHandle = frame->getHandle();
    HWND aHandle = a->getHandle();
    g_log.clear();
    // The frame is deleted without destroy(); the object's destructor takes its native window and
    // its remaining child's window along with it.
    delete frame; // never destroyed: the object goes and takes its windows along
    EXPECT_EQ(g_log, (std::vector<std::string>{"frame.deleted", "a.deleted"}));
    EXPECT_FALSE(IsWindow(frameHandle));
    EXPECT_FALSE(IsWindow(aHandle));
    // Dispatches whatever the teardown posted, so it does not leak into later tests.
    pump();
}

TEST(Window, OrientationSwapsTheClientSize)
{
    RecordingWindow frame("frame");
    ASSERT_TRUE(frame.create(0, 0, 100, 200));
    // Orientations 1 and 2 swap width and height; 0 keeps them as created.
    const std::pair<int, std::pair<int, int>> cases[] = {{0, {100, 200}}, {1, {200, 100}}, {2, {200, 100}}};
    for (const auto& [orientation, size] : cases)
    {
        frame.orientation = orientation;
        EXPECT_EQ(frame.getClientWidth(), size.first) << orientation;
        EXPECT_EQ(frame.getClientHeight(), size.second) << orientation;
    }
    // Moving to 50 by 60 changes the width that orientation 0 reports.
    frame.move(0, 0, 50, 60);
    frame.orientation = 0;
    EXPECT_EQ(frame.getClientWidth(), 50);
}

TEST(Window, MinimisingStopsTheTimerAndRestoringRestartsIt)
{
    RecordingWindow frame("frame");
    ASSERT_TRUE(frame.create(0, 0, 240, 320));
    // A distinct title lets this second top-level window be created next to the frame.
    RecordingWindow idle("idle", nullptr, u"No Timer");
    ASSERT_TRUE(idle.create(0, 0, 240, 320));
    // A 40 ms period, so the 100 ms advance on the headless clock below lets at least one timer
    // message arrive.
    frame.startTimer(40);
    pump();
    headless::advance(100);
    EXPECT_GT(pump(), 0);

    // Minimising stops the timer messages, yet isTimerRunning stays true, so restoring can start
    // the timer again with the same period.
    SendMessageW(frame.getHandle(), WM_SIZE, SIZE_MINIMIZED, 0);
    // Restoring a window that never started a timer must not start one.
    SendMessageW(idle.getHandle(), WM_SIZE, SIZE_RESTORED, 0);
    pump();
    headless::advance(200);
    EXPECT_EQ(pump(), 0) << "minimised, and the other never started one";
    EXPECT_TRUE(frame.isTimerRunning());

    SendMessageW(frame.getHandle(), WM_SIZE, SIZE_RESTORED, 0);
    // 45 ms is just over one 40 ms period.
    headless::advance(45);
    g_log.clear();
    EXPECT_GT(pump(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"frame.onTimer"})) << "the same 40 ms, and only this window's";
    // After stopTimer no timer messages arrive, even while restored.
    frame.stopTimer();
    headless::advance(200);
    EXPECT_EQ(pump(), 0);
}

TEST(Window, EditControlTextAndReturnKey)
{
    RecordingWindow frame("frame");
    ASSERT_TRUE(frame.create(0, 0, 240, 320));
    RecordingWindow* edit = addControl(frame, "edit", u"EDIT");
    SetWindowTextW(edit->getHandle(), u"a b#c");
    WCHAR buffer[64];
    EXPECT_EQ(std::u16string(edit->getText(buffer, 64)), u"a b#c") << "no refused set yet";
    // While a refused set is active, getText drops those characters and turns a space into '_': "a
    // b#c" becomes "a_bc".
    Window::setRefusedChars(u"`~!@#$%^&*=\\|,/?:;'\"");
    EXPECT_EQ(std::u16string(edit->getText(buffer, 64)), u"a_bc");
    // The refused set belongs to the class, not to one window, so it is cleared again before the
    // next test.
    Window::setRefusedChars(nullptr);

    edit->setFocus();
    EXPECT_EQ(GetFocus(), edit->getHandle());
    // On a Return key-up the edit control gives the focus to its parent.
    SendMessageW(edit->getHandle(), WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(GetFocus(), frame.getHandle()) << "Return hands the focus to the parent";
    edit->setReadOnly(true);
    EXPECT_EQ(edit->getLineCount(), 1);
    edit->destroy();
    delete edit;
}

TEST(Window, ListControlOperations)
{
    RecordingWindow frame("frame");
    ASSERT_TRUE(frame.create(0, 0, 240, 320));
    RecordingWindow* list = addControl(frame, "list", u"LISTBOX");
    static const WCHAR* rows[] = {u"alpha", u"beta", u"gamma"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->addListItem(rows[i]), i);
    EXPECT_EQ(list->getListCount(), 3);
    // The row's item data is the caller's string pointer, so the strings must outlive the list,
    // which is why rows is static.
    EXPECT_EQ(SendMessageW(list->getHandle(), LB_GETITEMDATA, 1, 0), reinterpret_cast<LRESULT>(rows[1]));
    // The match is on a prefix: "ga" finds "gamma" at index 2.
    EXPECT_EQ(list->findListItem(u"ga"), 2);
    EXPECT_EQ(list->findListItem(u"zz"), LB_ERR);
    list->setListSelection(1);
    EXPECT_EQ(list->getListSelection(), 1);
    WCHAR buffer[32];
    EXPECT_EQ(std::u16string(list->getListItemText(2, buffer)), u"gamma");
    // An index past the end gives nullptr and leaves the buffer unused.
    EXPECT_EQ(list->getListItemText(7, buffer), nullptr);
    list->deleteListItem(0);
    EXPECT_EQ(list->getListCount(), 2);
    list->clearList();
    EXPECT_EQ(list->getListCount(), 0);
}

namespace {

class CountingFilter : public PresentFilter
{
public:
    void apply(int zoom256) override { g_log.push_back(text("apply(%d)", zoom256)); }
    void onAttach() override { g_log.push_back("attach"); }
    void onDetach() override { g_log.push_back("detach"); }
};

class FakeBufferedWindow : public Window
{
public:
    // The third Window argument is true here, while RecordingWindow passes false.
    FakeBufferedWindow() : Window(u"Buffered", nullptr, true) {}

protected:
    // Returns no DC and only records that a rebuild happened.
    HDC rebuildBackBuffer() override
    {
        g_log.push_back("rebuild");
        return nullptr;
    }
    void presentBackBuffer(const RECT* rect, int zoom256) override { g_log.push_back(text("show(%d)", zoom256)); }
};

} // namespace

TEST(Window, PresentRunsTheFiltersOnBufferedWindowsOnly)
{
    CountingFilter filter;
    g_log.clear();
    FakeBufferedWindow buffered;
    ASSERT_TRUE(buffered.create(0, 0, 240, 320));
    // Creating the buffered window rebuilds its back buffer exactly once.
    EXPECT_EQ(g_log, (std::vector<std::string>{"rebuild"}));
    RecordingWindow plain("plain");
    ASSERT_TRUE(plain.create(0, 0, 240, 320));
    plain.addPresentFilter(&filter);
    g_log.clear();
    // Calls the base method directly, skipping RecordingWindow's log line, so any output here
    // would have to come from a filter or the buffer.
    plain.Window::present(nullptr, -1);
    EXPECT_TRUE(g_log.empty()) << "an unbuffered window presents nothing";
    buffered.addPresentFilter(&filter);
    // With zoom at 0.5, a zoom256 of -1 becomes 0.5 × 256 = 128, while an explicit 300 is used as
    // it stands.
    buffered.zoom = 0.5f;
    g_log.clear();
    buffered.present(nullptr, -1);
    buffered.present(nullptr, 300);
    buffered.removePresentFilter(&filter);
    // Removing a filter that is no longer listed does nothing, so "detach" appears only once.
    buffered.removePresentFilter(&filter); // not listed: nothing
    buffered.present(nullptr, 256);
    EXPECT_EQ(g_log, (std::vector<std::string>{"apply(128)", "show(128)", "apply(300)", "show(300)", "detach",
                                               "show(256)"}));
}

namespace {

// The handler lambda captures nothing, so it reports through this global.
WaveSound* g_doneSound = nullptr;

} // namespace

TEST(Window, WaveCompletionReachesTheHandler)
{
    RecordingWindow frame("frame");
    ASSERT_TRUE(frame.create(0, 0, 240, 320));
    WAVEHDR header{};
    int token = 0;
    // dwUser carries the address of token, so the check below can see which pointer reaches the
    // handler.
    header.dwUser = reinterpret_cast<DWORD_PTR>(&token);
    // With no handler set, the message has no visible effect.
    SendMessageW(frame.getHandle(), MM_WOM_DONE, 0, reinterpret_cast<LPARAM>(&header)); // no handler: nothing
    Window::setWaveDoneHandler([](WaveSound* sound) { g_doneSound = sound; });
    SendMessageW(frame.getHandle(), MM_WOM_DONE, 0, reinterpret_cast<LPARAM>(&header));
    // The handler receives the header's dwUser as its WaveSound pointer.
    EXPECT_EQ(reinterpret_cast<int*>(g_doneSound), &token);
    // The handler is set for the whole class, so it is cleared before other tests run.
    Window::setWaveDoneHandler(nullptr);
}
