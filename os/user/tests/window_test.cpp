// window_test.cpp -- creating and destroying windows, the tree, window words, text
#include "msg_log.h"

#include <os/user.h>

#include "os/host/headless.h"

#include <gtest/gtest.h>

using namespace msglog;

namespace {

LPARAM size_lp(int w, int h)
{
    // Width in the low word, height in the high word, as WM_SIZE carries the client size;
    // size_lp(100, 50) is the value the creation test checks.
    return MAKELPARAM(w, h);
}

// Filled by param_proc during WM_CREATE, so the test can see what lpCreateParams carried.
LPCREATESTRUCTW g_seen_create = nullptr;
void* g_seen_param = nullptr;

LRESULT CALLBACK param_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CREATE)
    {
        g_seen_create = (LPCREATESTRUCTW)lp;
        g_seen_param = g_seen_create->lpCreateParams;
        // Stored through SetWindowLongW rather than the Ptr form; the test then expects the whole
        // pointer back from both getters.
        SetWindowLongW(hwnd, GWL_USERDATA, (LONG_PTR)g_seen_param);
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

TEST(CreateWindow, VisibleTopLevelMessageOrder)
{
    register_class();
    clear();
    // A visible top-level window must get, in order, WM_NCCREATE, WM_CREATE, WM_SIZE with the 100
    // by 50 size, WM_MOVE to (10, 20), WM_SHOWWINDOW, then activation and focus, ending active and
    // focused.
    HWND hwnd = CreateWindowExW(0, class_name(), u"main", WS_POPUP | WS_VISIBLE, 10, 20, 100, 50, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(sequence_is({{hwnd, WM_NCCREATE, sent},
                             {hwnd, WM_CREATE, sent},
                             {hwnd, WM_SIZE, sent | wparam | lparam, SIZE_RESTORED, size_lp(100, 50)},
                             {hwnd, WM_MOVE, sent | lparam, 0, MAKELPARAM(10, 20)},
                             {hwnd, WM_SHOWWINDOW, sent | wparam | lparam, TRUE, 0},
                             {hwnd, WM_ACTIVATE, sent | wparam | lparam, WA_ACTIVE, 0},
                             {hwnd, WM_SETFOCUS, sent | wparam, 0}},
                            "CreateWindowExW visible top-level"));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    DestroyWindow(hwnd);
}

TEST(CreateWindow, HiddenTopLevelAndChildMessageOrder)
{
    register_class();
    clear();
    // Without WS_VISIBLE no show, activation or focus message follows WM_MOVE, and no window
    // becomes active.
    HWND top = make_top(WS_POPUP);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(sequence_is({{top, WM_NCCREATE, sent},
                             {top, WM_CREATE, sent},
                             {top, WM_SIZE, sent | wparam, SIZE_RESTORED},
                             {top, WM_MOVE, sent}},
                            "hidden top-level"));
    EXPECT_FALSE(IsWindowVisible(top));
    EXPECT_EQ(GetActiveWindow(), nullptr);

    // The rect is left, top, right, bottom: {5, 6, 25, 36} gives position (5, 6) and size 20 by
    // 30, as the sequence below expects.
    HWND child = make_child(top, 7, {5, 6, 25, 36});
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(sequence_is({{child, WM_NCCREATE, sent},
                             {child, WM_CREATE, sent},
                             {child, WM_SIZE, sent | wparam | lparam, SIZE_RESTORED, size_lp(20, 30)},
                             {child, WM_MOVE, sent | lparam, 0, MAKELPARAM(5, 6)},
                             {child, WM_SHOWWINDOW, sent | wparam, TRUE}},
                            "visible child"));
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetParent(child), top);
    // The child still got WM_SHOWWINDOW TRUE, but visibility also depends on the hidden parent.
    EXPECT_FALSE(IsWindowVisible(child)) << "a child of a hidden window is not visible";
    DestroyWindow(top);
}

TEST(CreateWindow, CreateParamsReachWmCreate)
{
    register_class_with(u"ParamClass", param_proc);
    int marker = 0;
    // Registered as "ParamClass" yet created as "paramclass": class names must match without
    // regard to case.
    HWND hwnd = CreateWindowExW(0, u"paramclass", u"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, &marker);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(g_seen_param, &marker);
    EXPECT_EQ((void*)GetWindowLongW(hwnd, GWL_USERDATA), &marker) << "GWL_USERDATA must hold a full pointer";
    EXPECT_EQ((void*)GetWindowLongPtrW(hwnd, GWLP_USERDATA), &marker);
    DestroyWindow(hwnd);
}

TEST(CreateWindow, CreateAnswerMinusOneFails)
{
    register_class();
    // With WM_CREATE answering -1, CreateWindowExW must fail after sending WM_DESTROY and
    // WM_NCDESTROY; the answer is put back to 0 right after so later creations succeed.
    create_answer() = -1;
    clear();
    HWND hwnd = CreateWindowExW(0, class_name(), u"x", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    create_answer() = 0;
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_TRUE(sequence_is({{nullptr, WM_NCCREATE, sent},
                             {nullptr, WM_CREATE, sent},
                             {nullptr, WM_DESTROY, sent},
                             {nullptr, WM_NCDESTROY, sent}},
                            "WM_CREATE answering -1"));
    // The failed window must not stay findable by its class and title.
    EXPECT_EQ(FindWindowW(class_name(), u"x"), nullptr);
}

TEST(CreateWindow, Errors)
{
    register_class();
    // WS_CHILD with no parent gives ERROR_TLW_WITH_WSCHILD, while a parent handle naming no window
    // gives ERROR_INVALID_WINDOW_HANDLE.
    struct Case
    {
        const char* name;
        LPCWSTR cls;
        DWORD style;
        HWND parent;
        DWORD error;
    } cases[] = {
        {"unknown class", u"NoSuchClass", WS_POPUP, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
        {"child without parent", class_name(), WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
        {"invalid parent", class_name(), WS_CHILD, (HWND)(uintptr_t)0x7777, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case& c : cases)
    {
        SetLastError(0xdeadbeef);
        HWND hwnd = CreateWindowExW(0, c.cls, u"", c.style, 0, 0, 1, 1, c.parent, nullptr, nullptr, nullptr);
        EXPECT_EQ(hwnd, nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name << ": expected " << c.error << ", got " << GetLastError();
    }
}

TEST(CreateWindow, DefaultGeometryFillsTheScreen)
{
    register_class();
    // CW_USEDEFAULT for all four values places the window at (0, 0), as large as the screen
    // metrics.
    HWND hwnd = CreateWindowExW(0, class_name(), u"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    DestroyWindow(hwnd);
}

// Tree: top with children a and b, and a1 under a. WM_DESTROY goes parent first, depth first in
// creation order (top, a, a1, b); WM_NCDESTROY goes children first (a1, a, b, top).
TEST(DestroyWindow, ParentWithChildrenAndAGrandchild)
{
    HWND top = make_top();
    HWND a = make_child(top, 1, {0, 0, 10, 10});
    HWND b = make_child(top, 2, {10, 0, 20, 10});
    HWND a1 = make_child(a, 3, {0, 0, 5, 5});
    clear();
    ASSERT_TRUE(DestroyWindow(top));
    // Only the two destroy messages are compared, so other traffic during teardown does not
    // matter.
    keep_only({WM_DESTROY, WM_NCDESTROY});
    EXPECT_TRUE(sequence_is({{top, WM_DESTROY, sent},
                             {a, WM_DESTROY, sent},
                             {a1, WM_DESTROY, sent},
                             {b, WM_DESTROY, sent},
                             {a1, WM_NCDESTROY, sent},
                             {a, WM_NCDESTROY, sent},
                             {b, WM_NCDESTROY, sent},
                             {top, WM_NCDESTROY, sent}},
                            "DestroyWindow of a parent"));
    for (HWND h : {top, a, b, a1})
    {
        EXPECT_FALSE(IsWindow(h));
    }
    SetLastError(0xdeadbeef);
    // The handle is already gone, so the second call fails with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(DestroyWindow(top)) << "a second destroy must fail harmlessly";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST(DestroyWindow, ActivationMovesToTheNextWindow)
{
    HWND first = make_top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, u"first");
    HWND second = make_top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, u"second");
    ASSERT_EQ(GetActiveWindow(), second);
    clear();
    DestroyWindow(second);
    keep_only({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_DESTROY});
    // Destroying the active window first deactivates it, naming first, then activates first, then
    // moves focus, all before second's own WM_DESTROY.
    EXPECT_TRUE(sequence_is({{second, WM_ACTIVATE, sent | wparam | lparam, WA_INACTIVE, (LPARAM)first},
                             {first, WM_ACTIVATE, sent | wparam | lparam, WA_ACTIVE, (LPARAM)second},
                             {second, WM_KILLFOCUS, sent | wparam, (WPARAM)first},
                             {first, WM_SETFOCUS, sent | wparam, (WPARAM)second},
                             {second, WM_DESTROY, sent}},
                            "destroying the active window"));
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
    DestroyWindow(first);
    // With no window left, nothing is active or focused.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST(DestroyWindow, FocusedChildGivesFocusToParentAndDropsQueuedMessages)
{
    HWND top = make_top();
    HWND child = make_child(top, 1, {0, 0, 10, 10});
    // The focused child also has a queued message and a 10 ms timer; after its destruction focus
    // must go to top, and nothing pumped after advance(50) may be logged for child.
    SetFocus(child);
    PostMessageW(child, WM_USER, 1, 2);
    SetTimer(child, 5, 10, nullptr);
    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), top);
    clear();
    os::host::headless::advance(50);
    pump();
    for (const Got& g : log())
    {
        EXPECT_NE(g.hwnd, child) << "message " << message_name(g.msg) << " reached a destroyed window";
    }
    DestroyWindow(top);
}

TEST(WindowLong, StandardIndexes)
{
    HWND top = make_top(WS_POPUP);
    // Style is only WS_CHILD, with no WS_VISIBLE, so GWL_STYLE can be compared exactly.
    HWND child = make_child(top, 42, {0, 0, 5, 5}, WS_CHILD);
    struct Case
    {
        HWND hwnd;
        int index;
        LONG_PTR expected;
    } cases[] = {
        {child, GWL_ID, 42},
        {child, GWL_STYLE, (LONG)WS_CHILD},
        {top, GWL_STYLE, (LONG)WS_POPUP},
        {top, GWL_EXSTYLE, 0},
        {child, GWL_WNDPROC, (LONG_PTR)recording_proc},
        {top, GWL_USERDATA, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetWindowLongW(c.hwnd, c.index), c.expected) << "index " << c.index;
    }
    SetLastError(0xdeadbeef);
    // -100 is neither a standard index nor an extra-byte offset, so 0 comes back with
    // ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongW(top, -100), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetWindowLongW((HWND)(uintptr_t)0x4444, GWL_STYLE), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    DestroyWindow(top);
}

TEST(WindowLong, SetAnswersOldValueAndExtraBytes)
{
    HWND top = make_top(WS_POPUP);
    // The value needs more than 32 bits, so it shows whether GWL_USERDATA set through
    // SetWindowLongW keeps the whole pointer.
    LONG_PTR big = (LONG_PTR)0x123456789abcLL;
    EXPECT_EQ(SetWindowLongW(top, GWL_USERDATA, big), 0);
    EXPECT_EQ(SetWindowLongW(top, GWL_USERDATA, 5), big) << "the old pointer comes back whole";
    // Offsets 8 and 0 address the window's extra bytes, and each starts at 0.
    EXPECT_EQ(SetWindowLongPtrW(top, 8, big), 0);
    EXPECT_EQ(GetWindowLongPtrW(top, 8), big);
    EXPECT_EQ(SetWindowLongW(top, 0, 77), 0);
    EXPECT_EQ(GetWindowLongW(top, 0), 77);
    SetLastError(0xdeadbeef);
    // Offset 14 leaves only two of the 16 extra bytes, too few for the value, so it fails with
    // ERROR_INVALID_INDEX.
    EXPECT_EQ(SetWindowLongW(top, 14, 1), 0) << "past the 16 extra bytes";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
    DestroyWindow(top);
}

namespace {

// The procedure that subclass_proc replaced; every message it does not swallow goes on to it.
WNDPROC g_old_proc = nullptr;
int g_subclass_calls = 0;

LRESULT CALLBACK subclass_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_USER + 1)
    {
        ++g_subclass_calls;
        return 99; // swallowed
    }
    return CallWindowProcW(g_old_proc, hwnd, msg, wp, lp);
}

} // namespace

TEST(WindowLong, SubclassingAndRestore)
{
    g_subclass_calls = 0; // this test may have run before in this process
    HWND top = make_top(WS_POPUP);
    // Setting GWL_WNDPROC answers the previous procedure, which must be recording_proc.
    g_old_proc = (WNDPROC)SetWindowLongW(top, GWL_WNDPROC, (LONG_PTR)subclass_proc);
    EXPECT_EQ(g_old_proc, recording_proc);
    clear();
    EXPECT_EQ(SendMessageW(top, WM_USER + 1, 0, 0), 99);
    EXPECT_EQ(SendMessageW(top, WM_USER + 2, 3, 4), 0);
    EXPECT_EQ(g_subclass_calls, 1);
    // Only WM_USER+2 reaches the recording procedure; WM_USER+1 stopped in the subclass.
    EXPECT_TRUE(sequence_is({{top, WM_USER + 2, sent | wparam | lparam, 3, 4}}, "through the subclass"));
    // Restoring answers the subclass as the procedure being replaced.
    EXPECT_EQ((WNDPROC)SetWindowLongW(top, GWL_WNDPROC, (LONG_PTR)g_old_proc), subclass_proc);
    SendMessageW(top, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_subclass_calls, 1) << "restored procedure";
    DestroyWindow(top);
}

TEST(WindowText, SetGetLengthAndTruncation)
{
    HWND top = make_top(WS_POPUP, {0, 0, 10, 10}, u"Title");
    WCHAR buf[16];
    struct Case
    {
        int size;
        int expected;
        const char16_t* text;
    } cases[] = {
        {16, 5, u"Title"},
        {6, 5, u"Title"},
        {5, 4, u"Titl"},
        {1, 0, u""},
    };
    // The size counts the terminating null: 6 fits "Title" and answers 5, 5 gives "Titl" and 4,
    // and 1 gives only the null. The '#' fill exposes a missing terminator as extra characters.
    for (const Case& c : cases)
    {
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(GetWindowTextW(top, buf, c.size), c.expected) << "size " << c.size;
        EXPECT_EQ(std::u16string(buf), std::u16string(c.text)) << "size " << c.size;
    }
    // A size of 0 copies nothing and answers 0.
    EXPECT_EQ(GetWindowTextW(top, buf, 0), 0);
    EXPECT_EQ(GetWindowTextLengthW(top), 5);
    clear();
    EXPECT_TRUE(SetWindowTextW(top, u"Another"));
    EXPECT_TRUE(sequence_is({{top, WM_SETTEXT, sent}}, "SetWindowTextW"));
    EXPECT_EQ(GetWindowTextLengthW(top), 7);
    // A null text clears the title to length 0.
    EXPECT_TRUE(SetWindowTextW(top, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(top), 0);
    DestroyWindow(top);
    SetLastError(0xdeadbeef);
    // After destruction the handle is refused with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(GetWindowTextW(top, buf, 16), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST(WindowTree, ParentsChildrenAndOrder)
{
    HWND top = make_top(WS_POPUP);
    HWND a = make_child(top, 1, {0, 0, 5, 5});
    HWND b = make_child(top, 2, {0, 0, 5, 5});
    HWND grand = make_child(a, 3, {0, 0, 2, 2});
    // Siblings keep creation order, so a is first and b follows it.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a) << "the first child created comes first";
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    // GW_HWNDLAST from any sibling gives the last one, b.
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
    EXPECT_TRUE(IsChild(top, grand));
    EXPECT_TRUE(IsChild(a, grand));
    EXPECT_FALSE(IsChild(b, grand));
    // IsChild is false for a window and itself.
    EXPECT_FALSE(IsChild(grand, grand));
    EXPECT_EQ(GetParent(grand), a);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetDlgItem(top, 2), b);
    SetLastError(0xdeadbeef);
    // grand's ID 3 sits under a, not top, and GetDlgItem searches only direct children.
    EXPECT_EQ(GetDlgItem(top, 3), nullptr) << "only direct children";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CONTROL_ID_NOT_FOUND);
    EXPECT_EQ(GetDlgCtrlID(top), 0);
    DestroyWindow(top);
}

TEST(WindowState, EnableWindowAnswersPreviousState)
{
    HWND top = make_top(WS_POPUP);
    clear();
    // EnableWindow answers nonzero only if the window was disabled before the call. Disabling an
    // already disabled window sends no WM_ENABLE, so the log holds just two.
    EXPECT_FALSE(EnableWindow(top, FALSE)) << "was enabled";
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_TRUE(EnableWindow(top, FALSE)) << "was disabled";
    EXPECT_TRUE(EnableWindow(top, TRUE));
    EXPECT_TRUE(IsWindowEnabled(top));
    EXPECT_TRUE(sequence_is({{top, WM_ENABLE, sent | wparam, FALSE}, {top, WM_ENABLE, sent | wparam, TRUE}},
                            "EnableWindow"));
    DestroyWindow(top);
}

namespace {

// Destroys its window on WM_TIMER or WM_LBUTTONUP, keeps calling on the dead handle, and calls
// DestroyWindow again from WM_DESTROY.
LRESULT CALLBACK self_destroying_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_TIMER || msg == WM_LBUTTONUP)
    {
        DestroyWindow(hwnd);
        // The handler goes on after its window is gone: calls must fail harmlessly.
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        SetTimer(hwnd, 1, 10, nullptr);
        return 0;
    }
    if (msg == WM_DESTROY)
    {
        DestroyWindow(hwnd); // again, from inside its own destruction
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

TEST(DestroyWindow, FromInsideItsOwnHandlers)
{
    register_class_with(u"SelfDestroying", self_destroying_proc);
    for (UINT trigger : {(UINT)WM_TIMER, (UINT)WM_LBUTTONUP})
    {
        HWND hwnd = CreateWindowExW(0, u"SelfDestroying", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // The child shares the class, so it too calls DestroyWindow on itself from WM_DESTROY
        // while its parent is being torn down.
        HWND child = CreateWindowExW(0, u"SelfDestroying", u"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, hwnd, nullptr,
                                     nullptr, nullptr);
        MSG m{hwnd, trigger, 1, 0, 0, {0, 0}};
        DispatchMessageW(&m);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_FALSE(IsWindow(child));
        // Moves the clock past the 10 ms SetTimer made on the dead handle and pumps, so a timer
        // left behind would be delivered here.
        os::host::headless::advance(100);
        pump();
    }
}

TEST(DefWindowProc, Defaults)
{
    HWND top = make_top(WS_POPUP);
    HDC hdc = GetDC(top);
    // Each WM_CTLCOLOR message must answer the white stock brush, and the DC must keep black text
    // on white.
    UINT colour_messages[] = {WM_CTLCOLOREDIT,      WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN,   WM_CTLCOLORSTATIC,
                              WM_CTLCOLORSCROLLBAR, WM_CTLCOLORDLG,     WM_CTLCOLORMSGBOX};
    for (UINT msg : colour_messages)
    {
        EXPECT_EQ(DefWindowProcW(top, msg, (WPARAM)hdc, 0), (LRESULT)GetStockObject(WHITE_BRUSH))
            << message_name(msg);
    }
    EXPECT_EQ(GetTextColor(hdc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(hdc), RGB(255, 255, 255));
    ReleaseDC(top, hdc);
    EXPECT_EQ(DefWindowProcW(top, WM_NCCREATE, 0, 0), TRUE);
    // The default WM_SETTEXT stores "abc", so WM_GETTEXTLENGTH then answers 3.
    EXPECT_EQ(DefWindowProcW(top, WM_SETTEXT, 0, (LPARAM)u"abc"), TRUE);
    EXPECT_EQ(DefWindowProcW(top, WM_GETTEXTLENGTH, 0, 0), 3);
    EXPECT_EQ(DefWindowProcW(top, WM_USER + 100, 1, 2), 0);
    // The default for WM_CLOSE destroys the window, so top is not destroyed again at the end.
    EXPECT_EQ(DefWindowProcW(top, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(top)) << "the default for WM_CLOSE destroys the window";
}

TEST(WindowTree, OwnedWindowsAndSetParent)
{
    HWND owner = make_top(WS_POPUP, {0, 0, 10, 10}, u"owner");
    register_class();
    // For a WS_POPUP window the parent argument makes owner its owner, not its parent.
    HWND popup = CreateWindowExW(0, class_name(), u"popup", WS_POPUP, 0, 0, 5, 5, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(popup), owner) << "GetParent answers the owner of a popup";
    EXPECT_FALSE(IsChild(owner, popup));

    HWND other = make_top(WS_POPUP, {0, 0, 10, 10}, u"other");
    HWND child = make_child(other, 4, {0, 0, 2, 2});
    // SetParent answers the old parent, and other is left with no children.
    EXPECT_EQ(SetParent(child, owner), other);
    EXPECT_TRUE(IsChild(owner, child));
    EXPECT_EQ(GetWindow(other, GW_CHILD), nullptr);
    SetLastError(0xdeadbeef);
    // child is now under owner, so making owner a child of child would form a cycle; the call
    // answers null.
    EXPECT_EQ(SetParent(owner, child), nullptr) << "a window cannot become its own descendant";

    clear();
    DestroyWindow(owner);
    keep_only({WM_DESTROY});
    // The owned popup's WM_DESTROY comes before its owner's, and the moved child follows as
    // owner's child.
    EXPECT_TRUE(sequence_is({{popup, WM_DESTROY, sent}, {owner, WM_DESTROY, sent}, {child, WM_DESTROY, sent}},
                            "owned windows go first"));
    EXPECT_FALSE(IsWindow(popup));
    DestroyWindow(other);
}

namespace {

// Every message still reaches recording_proc and is logged, but WM_NCCREATE is answered FALSE.
LRESULT CALLBACK refusing_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT r = recording_proc(hwnd, msg, wp, lp);
    return msg == WM_NCCREATE ? FALSE : r;
}

} // namespace

TEST(CreateWindow, NcCreateAnsweringFalseFails)
{
    register_class_with(u"Refusing", refusing_proc);
    clear();
    HWND hwnd = CreateWindowExW(0, u"Refusing", u"refused", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_EQ(hwnd, nullptr);
    // After the refused WM_NCCREATE only WM_NCDESTROY follows; WM_CREATE is never sent.
    EXPECT_TRUE(sequence_is({{nullptr, WM_NCCREATE, sent}, {nullptr, WM_NCDESTROY, sent}},
                            "WM_NCCREATE answering FALSE"));
    EXPECT_EQ(FindWindowW(u"Refusing", nullptr), nullptr);
    // WS_VISIBLE was given, yet the failed window must not have become active.
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

namespace {

HWND g_late_child = nullptr;

LRESULT CALLBACK creates_on_destroy_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // The guard makes only the first WM_DESTROY create a child, so the new child does not start
    // another.
    if (msg == WM_DESTROY && !g_late_child)
    {
        // The child is created in the middle of its parent's destruction, and DestroyWindow must
        // still take it down.
        g_late_child = make_child(hwnd, 9, {0, 0, 1, 1});
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

TEST(DestroyWindow, ChildCreatedDuringDestroyGoesToo)
{
    register_class_with(u"CreatesOnDestroy", creates_on_destroy_proc);
    HWND hwnd = CreateWindowExW(0, u"CreatesOnDestroy", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(DestroyWindow(hwnd));
    ASSERT_NE(g_late_child, nullptr);
    EXPECT_FALSE(IsWindow(g_late_child));
    EXPECT_FALSE(IsWindow(hwnd));
}
