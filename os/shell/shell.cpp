// shell.cpp -- the Pocket PC shell library
#include "os/shell/shell_private.h"
#include "os/host/host.h"
#include "os/kernel/module_private.h"
#include "os/kernel/path.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace os::shell {

namespace {

// Process-wide shell state shared by every exported function; each field is read or written only
// while holding lock.
struct Shell
{
    std::mutex lock;
    // Keyed by window handle; an entry exists only after a successful SHFullScreen call for that
    // window.
    std::map<HWND, FullScreenState> windows;
    SIPSTATE sip = SIP_UNCHANGED;
    std::vector<std::u16string> documents;
};

Shell& shell()
{
    // Allocated on first use and never destroyed, so calls made while static objects are being
    // torn down still find the state.
    static auto* s = new Shell;
    return *s;
}

// One part of the screen (task bar, input-panel button, Start icon): its
// show flag, its hide flag and where its state is kept.
struct Part
{
    DWORD show;
    DWORD hide;
    // Pointer to member that picks which of FullScreenState's three flags this part controls, so
    // one loop can update all three.
    bool FullScreenState::*hidden;
};

const Part kParts[] = {
    {SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR, &FullScreenState::taskbar_hidden},
    {SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON, &FullScreenState::sip_button_hidden},
    {SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON, &FullScreenState::start_icon_hidden},
};

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

void register_library()
{
    using os::module::proc;
    os::module::register_library(u"aygshell.dll", {
                                                       {"SHFullScreen", 65, proc(SHFullScreen)},
                                                       {"SHSipPreference", 21, proc(SHSipPreference)},
                                                       {"SHGetSpecialFolderPath", 295, proc(SHGetSpecialFolderPathW)},
                                                       {"DMProcessConfigXML", 0, proc(DMProcessConfigXML)},
                                                   });
}

FullScreenState fullscreen_state(HWND window)
{
    std::lock_guard<std::mutex> guard(shell().lock);
    auto it = shell().windows.find(window);
    // An unknown window gets default values (everything shown, no calls), and no map entry is
    // created for it.
    return it == shell().windows.end() ? FullScreenState{} : it->second;
}

SIPSTATE sip_state()
{
    std::lock_guard<std::mutex> guard(shell().lock);
    return shell().sip;
}

std::vector<std::u16string> config_documents()
{
    std::lock_guard<std::mutex> guard(shell().lock);
    return shell().documents;
}

void reset()
{
    std::lock_guard<std::mutex> guard(shell().lock);
    shell().windows.clear();
    shell().sip = SIP_UNCHANGED;
    shell().documents.clear();
}

} // namespace os::shell

using namespace os::shell;

BOOL SHFullScreen(HWND window, DWORD flags)
{
    if (!window)
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    // Every part is checked before the lock is taken or any state is touched. A call such as
    // SHFS_SHOWTASKBAR | SHFS_HIDETASKBAR fails and leaves the window's state exactly as it was.
    for (const Part& part : kParts)
        if ((flags & part.show) && (flags & part.hide))
            return fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(shell().lock);
    // operator[] creates a default entry, with everything shown, on a window's first successful
    // call.
    FullScreenState& state = shell().windows[window];
    // A part whose flags are both absent keeps its earlier value. Flags 0 changes no part but is
    // still recorded and counted.
    for (const Part& part : kParts)
    {
        if (flags & part.show)
            state.*part.hidden = false;
        if (flags & part.hide)
            state.*part.hidden = true;
    }
    state.last_flags = flags;
    ++state.calls;
    return TRUE;
}

BOOL SHSipPreference(HWND, SIPSTATE state)
{
    // The range is compared numerically. Any value from SIP_UP to SIP_INPUTDIALOG is accepted,
    // including SIP_UNCHANGED; anything outside it is refused and the stored state is left alone.
    if (state < SIP_UP || state > SIP_INPUTDIALOG)
        return fail(ERROR_INVALID_PARAMETER);
    {
        // The scope ends the lock before the host backend is called, so the host call never runs
        // while the shell lock is held.
        std::lock_guard<std::mutex> guard(shell().lock);
        shell().sip = state;
    }
    // States in range other than these four are still stored, but the host's text input is left as
    // it was.
    if (state == SIP_UP || state == SIP_INPUTDIALOG)
        os::host::backend().text_input(true);
    else if (state == SIP_DOWN || state == SIP_FORCEDOWN)
        os::host::backend().text_input(false);
    return TRUE;
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int folder, BOOL)
{
    if (!path)
        return fail(ERROR_INVALID_PARAMETER);
    // Only the documents folder is supported. On any refusal, path is not written.
    if (folder != CSIDL_PERSONAL)
        return fail(ERROR_INVALID_PARAMETER);
    std::u16string documents = os::path::documents();
    // The caller's buffer is assumed to hold MAX_PATH characters including the terminator. A
    // 259-character path plus its null fits; a path of 260 characters or more is refused.
    if (documents.size() >= MAX_PATH)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::copy(documents.begin(), documents.end(), path);
    path[documents.size()] = 0;
    return TRUE;
}

HRESULT DMProcessConfigXML(LPCWSTR document, DWORD flags, LPWSTR* output)
{
    // At least one of CFGFLAG_PROCESS or CFGFLAG_METADATA must be set. A refused call stores
    // nothing and does not write *output.
    if (!document || !output || !(flags & (CFGFLAG_PROCESS | CFGFLAG_METADATA)))
        return E_INVALIDARG;
    std::u16string text(document);
    {
        std::lock_guard<std::mutex> guard(shell().lock);
        shell().documents.push_back(text);
    }
    // The echoed copy is allocated with new[], so the caller owns it and must free it with
    // delete[].
    auto* echo = new WCHAR[text.size() + 1];
    std::copy(text.begin(), text.end(), echo);
    echo[text.size()] = 0;
    *output = echo;
    return S_OK;
}
