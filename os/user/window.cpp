// window.cpp -- creating and destroying windows, the window tree, window words
//
// A window belongs to the thread that created it. Top-level windows are kept
// in z-order (a new one goes on top); a new child goes to the bottom of its
// siblings, so the first child created is the first in GetWindow(GW_CHILD)
// order, as with dialog controls.
#include "os/user/user_private.h"

#include <os/wstring.h>

#include "os/host/host.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace os::user {

namespace {

// The calling thread's queue; when the thread ends, messages still being
// sent to its windows are answered 0 instead of waiting for ever.
struct QueueHolder
{
    std::shared_ptr<Queue> queue;

    ~QueueHolder()
    {
        if (queue)
        {
            Lock lock(state().lock);
            queue->alive = false;
            state().changed.notify_all();
        }
    }
};

thread_local QueueHolder t_queue;

// Lock held: link a new window into the tree.
void link_window(Window& w)
{
    // A child is appended to its parent's children, while a top-level window goes to the front of
    // s.top. The front of s.top is what GetWindow(GW_HWNDFIRST) answers for top-level windows, so
    // that is the newest one.
    auto& s = state();
    if (w.parent)
    {
        s.windows[w.parent]->children.push_back(w.handle);
    }
    else
    {
        s.top.insert(s.top.begin(), w.handle);
    }
}

// Lock held: unlink and forget a window.
void unlink_window(HWND hwnd)
{
    auto& s = state();
    // An unknown handle is a no-op, so unlinking a window twice does no harm.
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end())
    {
        return;
    }
    if (HWND parent = it->second->parent)
    {
        // The parent's record may already have been erased, so it is looked up rather than
        // indexed.
        if (auto p = s.windows.find(parent); p != s.windows.end())
        {
            std::erase(p->second->children, hwnd);
        }
    }
    // This runs unconditionally; for a child, which is never in s.top, the erase simply finds
    // nothing.
    std::erase(s.top, hwnd);
    // Messages for the handle are purged while its record is still in the map.
    purge_messages(hwnd);
    // This drops only the map's shared_ptr; anyone holding a copy from get_window keeps the Window
    // object alive after this.
    s.windows.erase(it);
}

// CW_USEDEFAULT in x resets both x and y to 0, ignoring y. CW_USEDEFAULT in cx sizes a child 0 by
// 0 and stretches a top-level window to the screen's right and bottom edges. For example, on a 240
// by 320 screen with x 10 and y 20, the size becomes cx 230 and cy 300. Negative sizes end up as
// 0.
void initial_geometry(DWORD style, int& x, int& y, int& cx, int& cy)
{
    bool child = style & WS_CHILD;
    if (x == CW_USEDEFAULT)
    {
        x = 0;
        y = 0;
    }
    if (cx == CW_USEDEFAULT)
    {
        auto& screen = os::host::screen();
        cx = child ? 0 : screen.width - x;
        cy = child ? 0 : screen.height - y;
    }
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
}

// Holds CreateWindowExW's arguments once the geometry has been settled, so make_window gets them
// in one piece.
struct CreateArgs
{
    DWORD ex_style;
    LPCWSTR title;
    DWORD style;
    int x, y, cx, cy;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
};

// Lock held: host input is pumped by the thread of the first top-level
// window, so a thread that only peeked at its queue does not keep the role,
// nor does one that has ended (its windows stay, but nothing pumps for it).
bool input_thread_has_windows()
{
    auto& s = state();
    if (!s.input_thread_set)
    {
        return false;
    }
    // Only top-level windows are scanned; children of the input thread do not keep its role.
    for (HWND h : s.top)
    {
        // Every handle in s.top has a record, because link_window and unlink_window keep the two
        // in step.
        const Queue& queue = *s.windows[h]->queue;
        if (queue.thread == s.input_thread && queue.alive)
        {
            return true;
        }
    }
    return false;
}

// Builds the record of a new window and links it (takes the lock).
HWND make_window(const std::shared_ptr<WindowClass>& cls, const CreateArgs& a)
{
    auto& s = state();
    Lock lock(s.lock);
    auto w = std::make_shared<Window>();
    // Handles are handed out from next_handle in steps of 4, and serials count up by one, both
    // under the lock.
    w->handle = (HWND)s.next_handle;
    s.next_handle += 4;
    w->serial = s.next_serial++;
    w->cls = cls;
    w->queue = current_queue();
    w->proc = cls->wc.lpfnWndProc;
    // WS_VISIBLE is held back here; CreateWindowExW calls ShowWindow only after the creation
    // messages succeed.
    w->style = a.style & ~(DWORD)WS_VISIBLE;
    w->ex_style = a.ex_style;
    w->instance = a.instance;
    w->text = a.title ? a.title : u"";
    w->extra.assign((size_t)std::max(cls->wc.cbWndExtra, 0), 0);
    // For a child, the menu argument is its control id. A non-child given a parent is instead
    // owned by that parent's top-level ancestor. For example, passing a button as the parent of a
    // popup makes the button's top-level window the owner.
    if (a.style & WS_CHILD)
    {
        w->parent = a.parent;
        w->id = (LONG_PTR)a.menu;
    }
    else if (a.parent)
    {
        w->owner = top_level_of(a.parent);
    }
    // The rect is origin plus size: x 10 and cx 100 give left 10 and right 110.
    w->rect = {a.x, a.y, a.x + a.cx, a.y + a.cy};
    // The window is registered and linked before any message is sent, so its procedure can already
    // find it during WM_NCCREATE.
    s.windows[w->handle] = w;
    link_window(*w);
    // A new top-level window takes the input role only when no live top-level window of the
    // current input thread remains.
    if (!w->parent && !input_thread_has_windows())
    {
        s.input_thread = std::this_thread::get_id();
        s.input_thread_set = true;
    }
    bump_generation();
    return w->handle;
}

// Removes a window whose creation failed after WM_NCCREATE said no.
void discard_window(HWND hwnd)
{
    // WM_NCDESTROY goes out while the record still exists; only afterwards is the window unlinked
    // under the lock.
    send_message(hwnd, WM_NCDESTROY, 0, 0);
    Lock lock(state().lock);
    unlink_window(hwnd);
    bump_generation();
}

// Sends the creation messages; false when the window refused or vanished.
bool run_creation(HWND hwnd, CREATESTRUCTW& cs)
{
    // WM_NCCREATE returning 0 is undone without WM_DESTROY. WM_CREATE returning -1 goes through
    // the full DestroyWindow path instead.
    if (!send_message(hwnd, WM_NCCREATE, 0, (LPARAM)&cs))
    {
        discard_window(hwnd);
        return false;
    }
    if (send_message(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1)
    {
        DestroyWindow(hwnd);
        return false;
    }
    // The procedure may have destroyed the window during WM_CREATE, which is why IsWindow is
    // checked here and again after WM_SIZE and WM_MOVE.
    if (!IsWindow(hwnd))
    {
        return false;
    }
    // MAKELPARAM puts the width in the low word and the height in the high word.
    send_message(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cs.cx, cs.cy));
    send_message(hwnd, WM_MOVE, 0, MAKELPARAM(cs.x, cs.y));
    return IsWindow(hwnd);
}

bool check_parent(DWORD style, HWND parent)
{
    // CreateWindowExW has already turned a desktop parent into null, so WS_CHILD with the desktop
    // as parent fails here.
    if ((style & WS_CHILD) && !parent)
    {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return false;
    }
    if (parent && parent != desktop_handle() && !IsWindow(parent))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

// The windows owned by a top-level window (lock held).
std::vector<HWND> owned_windows(HWND owner)
{
    std::vector<HWND> out;
    // Only s.top is scanned, since make_window sets an owner only on non-child windows; the result
    // follows z-order.
    for (HWND h : state().top)
    {
        if (state().windows[h]->owner == owner)
        {
            out.push_back(h);
        }
    }
    return out;
}

// Lock held: the window and its descendants, each window after its children.
std::vector<HWND> children_first(HWND hwnd)
{
    // The result is post-order. For A with children B then C, where B has child D, the order is D,
    // B, C, A.
    std::vector<HWND> out;
    for (HWND c : state().windows[hwnd]->children)
    {
        auto below = children_first(c);
        out.insert(out.end(), below.begin(), below.end());
    }
    out.push_back(hwnd);
    return out;
}

// Marks the tree as going away and drops its timers and hot keys; answers
// the windows parents first and children first, and the screen area it covered.
std::vector<HWND> begin_destroy(HWND hwnd, std::vector<HWND>& last_first, RECT& area, bool& drawn)
{
    // Everything happens under one lock. The destroying flag on every node makes a re-entrant
    // DestroyWindow on any of them return TRUE at once.
    Lock lock(state().lock);
    auto nodes = subtree(hwnd);
    last_first = children_first(hwnd);
    Window* w = find_window(hwnd);
    // drawn and area are captured before WS_VISIBLE is cleared below, so they describe the window
    // as it was on screen.
    drawn = is_drawn(*w);
    area = screen_rect(*w);
    for (HWND h : nodes)
    {
        state().windows[h]->destroying = true;
        kill_window_timers(h);
        remove_hotkeys(h);
    }
    // Only the root loses WS_VISIBLE; its descendants then read as hidden through
    // IsWindowVisible's walk up the parent chain.
    w->style &= ~(DWORD)WS_VISIBLE;
    bump_generation();
    return nodes;
}

// Works through the windows children first. Any child without the destroying flag was created
// during WM_DESTROY and is destroyed before its parent gets WM_NCDESTROY. The lock is released
// around DestroyWindow and send_message, which take it themselves.
void finish_destroy(const std::vector<HWND>& children_first, const RECT& area, bool drawn)
{
    for (HWND h : children_first)
    {
        std::vector<HWND> late; // children created while the tree was going away
        {
            Lock lock(state().lock);
            for (HWND c : state().windows[h]->children)
            {
                if (!state().windows[c]->destroying)
                {
                    late.push_back(c);
                }
            }
        }
        for (HWND c : late)
        {
            DestroyWindow(c);
        }
        send_message(h, WM_NCDESTROY, 0, 0);
        Lock lock(state().lock);
        unlink_window(h);
    }
    std::vector<RECT> bare;
    {
        Lock lock(state().lock);
        bump_generation();
        // The screen is repainted only if the window had been drawn. The bare parts are computed
        // under the lock but cleared after it is released.
        if (drawn)
        {
            expose_screen_area(area);
            bare = bare_desktop_parts(area);
        }
    }
    clear_desktop(bare);
}

LONG_PTR read_extra(const Window& w, int index, size_t size)
{
    // The whole access must lie inside the extra bytes. With cbWndExtra 8, a 4-byte read at index
    // 4 passes (4 + 4 = 8), while one at index 6 fails.
    if (index < 0 || (size_t)index + size > w.extra.size())
    {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // A 4-byte read goes through LONG, so a value with its top bit set comes back sign-extended in
    // LONG_PTR. memcpy allows unaligned indexes.
    if (size == sizeof(LONG))
    {
        LONG v;
        std::memcpy(&v, &w.extra[(size_t)index], sizeof v);
        return v;
    }
    LONG_PTR v;
    std::memcpy(&v, &w.extra[(size_t)index], sizeof v);
    return v;
}

LONG_PTR write_extra(Window& w, int index, size_t size, LONG_PTR value)
{
    // Reading first gives the old value and sets ERROR_INVALID_INDEX on a bad index. The check is
    // then repeated so that nothing gets written in that case.
    LONG_PTR old = read_extra(w, index, size);
    if (index < 0 || (size_t)index + size > w.extra.size())
    {
        return 0;
    }
    if (size == sizeof(LONG))
    {
        // A 4-byte write keeps only the low 32 bits of value.
        LONG v = (LONG)value;
        std::memcpy(&w.extra[(size_t)index], &v, sizeof v);
    }
    else
    {
        std::memcpy(&w.extra[(size_t)index], &value, sizeof value);
    }
    return old;
}

LONG_PTR get_long(HWND hwnd, int index, size_t size)
{
    Lock lock(state().lock);
    Window* w = find_window(hwnd);
    if (!w)
    {
        return 0;
    }
    // The named GWL indexes are served from Window fields; any other index reads the window's
    // extra bytes.
    switch (index)
    {
    case GWL_WNDPROC: return (LONG_PTR)w->proc;
    case GWL_HINSTANCE: return (LONG_PTR)w->instance;
    // A child answers its parent; a top-level window answers its owner, which may be null.
    case GWL_HWNDPARENT: return (LONG_PTR)(w->parent ? w->parent : w->owner);
    case GWL_ID: return w->id;
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->ex_style;
    case GWL_USERDATA: return w->user_data;
    }
    return read_extra(*w, index, size);
}

LONG_PTR set_long(HWND hwnd, int index, size_t size, LONG_PTR value)
{
    Lock lock(state().lock);
    Window* w = find_window(hwnd);
    if (!w)
    {
        return 0;
    }
    LONG_PTR old = 0;
    switch (index)
    {
    case GWL_WNDPROC:
        old = (LONG_PTR)w->proc;
        w->proc = (WNDPROC)value;
        return old;
    case GWL_HINSTANCE: return (LONG_PTR)std::exchange(w->instance, (HINSTANCE)value);
    case GWL_HWNDPARENT:
        old = (LONG_PTR)w->owner;
        // The owner changes only on a non-child; either way the call answers the old owner, not
        // the parent.
        w->owner = w->parent ? w->owner : (HWND)value;
        return old;
    case GWL_ID: return std::exchange(w->id, value);
    case GWL_STYLE:
        old = (LONG)w->style;
        // Only a style change bumps the generation here.
        w->style = (DWORD)value;
        bump_generation();
        return old;
    case GWL_EXSTYLE: return (LONG)std::exchange(w->ex_style, (DWORD)value);
    case GWL_USERDATA: return std::exchange(w->user_data, value);
    }
    return write_extra(*w, index, size, value);
}

} // namespace

State& state()
{
    // Created on first call; initialising a function-local static is thread-safe in C++.
    static State* s = new State; // never destroyed: threads may still post at exit
    return *s;
}

// The caller holds the lock. The raw pointer stays valid only as long as the record remains in
// state().windows.
Window* find_window(HWND hwnd)
{
    auto& s = state();
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

std::shared_ptr<Window> get_window(HWND hwnd)
{
    Lock lock(state().lock);
    // Returns a shared_ptr copy, so the caller can use the Window after releasing the lock, even
    // if the window is unlinked meanwhile.
    return find_window(hwnd) ? state().windows[hwnd] : nullptr;
}

std::shared_ptr<Queue> current_queue()
{
    // The queue is created lazily and tagged with the creating thread's id; every window made on
    // this thread shares it.
    if (!t_queue.queue)
    {
        t_queue.queue = std::make_shared<Queue>();
        t_queue.queue->thread = std::this_thread::get_id();
    }
    return t_queue.queue;
}

bool is_own_thread(const Window& w)
{
    return w.queue->thread == std::this_thread::get_id();
}

HWND desktop_handle()
{
    // This is a fixed pseudo-handle. The code here never enters it in state().windows, which is
    // why callers map it to a null parent.
    return (HWND)(uintptr_t)0x10000;
}

bool is_descendant(HWND ancestor, HWND hwnd)
{
    auto& s = state();
    // The walk starts at hwnd itself, so is_descendant(a, a) is true. It ends at the first handle
    // with no record.
    while (hwnd)
    {
        if (hwnd == ancestor)
        {
            return true;
        }
        auto it = s.windows.find(hwnd);
        hwnd = it == s.windows.end() ? nullptr : it->second->parent;
    }
    return false;
}

HWND top_level_of(HWND hwnd)
{
    // Climbs parents until one has none. An unknown handle anywhere on the way answers null.
    auto& s = state();
    for (;;)
    {
        auto it = s.windows.find(hwnd);
        if (it == s.windows.end())
        {
            return nullptr;
        }
        if (!it->second->parent)
        {
            return hwnd;
        }
        hwnd = it->second->parent;
    }
}

void bump_generation()
{
    ++state().generation;
}

std::vector<HWND> subtree(HWND hwnd)
{
    // The result is pre-order. For the tree described under children_first, the order is A, B, D,
    // C.
    std::vector<HWND> out{hwnd};
    for (HWND c : state().windows[hwnd]->children)
    {
        auto below = subtree(c);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

bool is_window(HWND hwnd)
{
    Lock lock(state().lock);
    return state().windows.count(hwnd) != 0;
}

unsigned layout_generation()
{
    Lock lock(state().lock);
    return state().generation;
}

} // namespace os::user

using namespace os::user;

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // The steps run in this order: find the class, map a desktop parent to null, check the parent,
    // settle the geometry, make the window, then send the creation messages.
    auto cls = find_class(class_name);
    if (!cls)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (parent == desktop_handle())
    {
        parent = nullptr;
    }
    if (!check_parent(style, parent))
    {
        return nullptr;
    }
    initial_geometry(style, x, y, cx, cy);
    HWND hwnd = make_window(cls, {ex_style, title, style, x, y, cx, cy, parent, menu, instance});
    // The fields appear in CREATESTRUCTW's declared order, carrying the settled geometry rather
    // than any CW_USEDEFAULT values.
    CREATESTRUCTW cs{param, instance, menu, parent, cy, cx, y, x, (LONG)style, title, class_name, ex_style};
    if (!run_creation(hwnd, cs))
    {
        return nullptr;
    }
    if (style & WS_VISIBLE)
    {
        ShowWindow(hwnd, SW_SHOW);
    }
    // Only top-level windows affect the registrations.
    if (!parent)
    {
        sync_registrations();
    }
    // ShowWindow sends messages, so the window may have been destroyed by this point.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto w = get_window(hwnd);
    if (!w)
    {
        return FALSE;
    }
    bool others;
    {
        // A window whose thread has ended is anyone's to take away (the
        // device destroys it with its thread).
        Lock lock(state().lock);
        // A window on another thread whose queue is still alive is refused.
        others = !is_own_thread(*w) && w->queue->alive;
    }
    if (others)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A second call during destruction, for example from a WM_DESTROY handler, succeeds without
    // doing anything.
    if (w->destroying)
    {
        return TRUE;
    }
    std::vector<HWND> owned;
    {
        Lock lock(state().lock);
        // Only a top-level window can have owned windows; these are destroyed first.
        owned = w->parent ? std::vector<HWND>{} : owned_windows(hwnd);
    }
    for (HWND h : owned)
    {
        DestroyWindow(h);
    }
    RECT area;
    bool drawn;
    std::vector<HWND> last_first;
    auto nodes = begin_destroy(hwnd, last_first, area, drawn);
    release_window_state(hwnd, false);
    if (!w->parent)
    {
        sync_registrations(); // gone from FindWindowW before this call returns
    }
    // WM_DESTROY goes out parents first (pre-order), while finish_destroy then sends WM_NCDESTROY
    // children first.
    for (HWND h : nodes)
    {
        send_message(h, WM_DESTROY, 0, 0);
    }
    finish_destroy(last_first, area, drawn);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    // Proxy handles are answered separately and never consult state().windows.
    if (is_proxy(hwnd))
    {
        return proxy_alive(hwnd);
    }
    return is_window(hwnd);
}

BOOL IsWindowVisible(HWND hwnd)
{
    Lock lock(state().lock);
    // Visible only if every window from hwnd up to its top-level ancestor has WS_VISIBLE. A
    // missing record ends the walk with FALSE.
    for (Window* w = find_window(hwnd); w; w = w->parent ? find_window(w->parent) : nullptr)
    {
        if (!(w->style & WS_VISIBLE))
        {
            return FALSE;
        }
        if (!w->parent)
        {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Lock lock(state().lock);
    Window* w = find_window(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool was_disabled;
    {
        Lock lock(state().lock);
        Window* w = find_window(hwnd);
        if (!w)
        {
            return FALSE;
        }
        was_disabled = w->style & WS_DISABLED;
        // If the state would not change, no message is sent. Enabling an enabled window answers
        // FALSE and sends no WM_ENABLE.
        if (was_disabled == !enable)
        {
            return was_disabled;
        }
        w->style = enable ? (w->style & ~(DWORD)WS_DISABLED) : (w->style | WS_DISABLED);
        bump_generation();
    }
    if (!enable)
    {
        // On disabling, window state is released after the lock is dropped and before WM_ENABLE
        // goes out.
        release_window_state(hwnd, true);
    }
    send_message(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Lock lock(state().lock);
    // Uses count instead of find_window so that no last error is set. The check starts at hwnd's
    // parent, so a window is not a child of itself.
    Window* w = state().windows.count(hwnd) ? state().windows[hwnd].get() : nullptr;
    return w && w->parent && is_descendant(parent, w->parent);
}

HWND GetParent(HWND hwnd)
{
    Lock lock(state().lock);
    Window* w = find_window(hwnd);
    if (!w)
    {
        return nullptr;
    }
    if (w->parent)
    {
        return w->parent;
    }
    // A top-level window answers its owner only when it has WS_POPUP.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND hwnd, HWND parent)
{
    if (parent == desktop_handle())
    {
        parent = nullptr;
    }
    Lock lock(state().lock);
    Window* w = find_window(hwnd);
    // Refuses a new parent that lies in hwnd's own subtree, hwnd included, since that would make a
    // loop. An unknown hwnd already got its last error from find_window.
    if (!w || (parent && !find_window(parent)) || (parent && is_descendant(hwnd, parent)))
    {
        if (w)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return nullptr;
    }
    HWND old = w->parent ? w->parent : desktop_handle();
    if (w->parent)
    {
        std::erase(state().windows[w->parent]->children, hwnd);
    }
    else
    {
        std::erase(state().top, hwnd);
    }
    w->parent = parent;
    // Relinking puts hwnd last among its new siblings as a child, or first in z-order as a
    // top-level window.
    w->style = parent ? (w->style | WS_CHILD) : (w->style & ~(DWORD)WS_CHILD);
    link_window(*w);
    bump_generation();
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    Lock lock(state().lock);
    Window* w = find_window(hwnd);
    if (!w)
    {
        return nullptr;
    }
    if (cmd == GW_CHILD)
    {
        return w->children.empty() ? nullptr : w->children.front();
    }
    if (cmd == GW_OWNER)
    {
        return w->owner;
    }
    // Siblings are the parent's children or, for a top-level window, s.top; hwnd is always found
    // in its own list.
    const auto& sib = w->parent ? state().windows[w->parent]->children : state().top;
    auto pos = std::find(sib.begin(), sib.end(), hwnd) - sib.begin();
    switch (cmd)
    {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return (size_t)pos + 1 < sib.size() ? sib[(size_t)pos + 1] : nullptr;
    case GW_HWNDPREV: return pos > 0 ? sib[(size_t)pos - 1] : nullptr;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HWND GetDesktopWindow()
{
    return desktop_handle();
}

HWND GetDlgItem(HWND dialog, int id)
{
    Lock lock(state().lock);
    Window* w = find_window(dialog);
    if (!w)
    {
        return nullptr;
    }
    // Only direct children are searched, in creation order; the first matching id wins.
    for (HWND c : w->children)
    {
        if ((int)state().windows[c]->id == id)
        {
            return c;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Lock lock(state().lock);
    Window* w = find_window(hwnd);
    // A top-level window answers 0, since its id field is not a control id.
    return w && w->parent ? (int)w->id : 0;
}

LONG_PTR GetWindowLongW(HWND hwnd, int index)
{
    // The size picks a 4-byte or a pointer-sized access when the index falls into the extra bytes.
    return get_long(hwnd, index, sizeof(LONG));
}

LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value)
{
    return set_long(hwnd, index, sizeof(LONG), value);
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    return get_long(hwnd, index, sizeof(LONG_PTR));
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    return set_long(hwnd, index, sizeof(LONG_PTR), value);
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The text goes through WM_SETTEXT, so the procedure decides what is stored; null becomes the
    // empty string.
    return send_message(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : u"")) != 0;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size)
{
    if (!IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A null buffer or a non-positive size answers 0 without sending WM_GETTEXT.
    if (!buffer || size <= 0)
    {
        return 0;
    }
    return (int)send_message(hwnd, WM_GETTEXT, (WPARAM)size, (LPARAM)buffer);
}

int GetWindowTextLengthW(HWND hwnd)
{
    if (!IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return (int)send_message(hwnd, WM_GETTEXTLENGTH, 0, 0);
}
