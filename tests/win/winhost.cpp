// SPDX-License-Identifier: GPL-3.0-or-later
// quelmar-winhost: plays the Control Panel's part for a screen saver on
// Windows (or Wine), in plain Win32. It runs the commands of its command line
// in order, or with no arguments those it reads from stdin, one line at a
// time, and prints one line of facts for each, as the Win32 API sees them:
//
//   resources SCR      "resources version=A.B.C.D icon=1 name=NAME": what
//                      Windows reads from the file (NAME is string 1)
//   preview SCR [ARGS...]  a window with a preview area; starts "SCR /p <area>",
//                      or "SCR ARGS..." with HWND in them standing for the area
//   start SCR ARGS...  starts "SCR ARGS..." (the rest of the line)
//   child MS           waits up to MS ms for a child of the area: "child 1"
//   facts              "facts parent=1 ischild=1 wschild=1 wspopup=0 covers=1"
//   area               the area's client rectangle on the screen: "area X Y W H"
//   windows            the saver's visible top-level windows: "windows N L,T,R,B..."
//   monitors           the monitors as Windows has them now, the primary one
//                      marked with a *: "monitors N L,T,R,B[*]..."
//   displaychange      WM_DISPLAYCHANGE (the primary's depth and size) to the
//                      saver's windows, as Windows sends it when monitors
//                      change and Wine does not: "displaychange N", N told
//   running            SPI_GETSCREENSAVERRUNNING: "running 0|1"
//   cursor             "cursor shown=0|1 drawn=0|1": the current cursor (of
//                      the window under the pointer) and whether it draws anything
//   sleep MS           pumps messages for MS ms: "sleep"
//   syscommand         posts WM_SYSCOMMAND SC_CLOSE to the preview: "syscommand 1"
//   power 0|1          the display off or on, to the saver's windows and the
//                      preview (PBT_POWERSETTINGCHANGE): "power N", N told
//   battery 0|1|2      the power source: mains, battery, a UPS: "battery N"
//   batterysaver 0|1   the battery saver off or on: "batterysaver N"
//   powerstatus        PBT_APMPOWERSTATUSCHANGE, and the status the windows
//                      then read: "powerstatus N ac=A saver=S"
//   host 0|1           hides or shows the host window: "host 1"
//   destroy            destroys the host window (and with it the area): "destroy 1"
//   exit MS            waits up to MS ms for the saver to end: "exit CODE" or
//                      "exit running"
// A saver still running when the commands are done is terminated.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

HWND g_hHost = nullptr;
HWND g_hArea = nullptr;
PROCESS_INFORMATION g_cProcess = {};

LRESULT CALLBACK hostProc(HWND _hWindow, UINT _iMessage, WPARAM _iW, LPARAM _iL)
{
    if (_iMessage == WM_DESTROY && _hWindow == g_hHost) {
        g_hHost = nullptr;
        g_hArea = nullptr;
    }
    return DefWindowProcW(_hWindow, _iMessage, _iW, _iL);
}

void say(const std::string& _sLine)
{
    std::fputs((_sLine + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Handles messages for _iMs ms, or until _pDone says so.
template <class TDone> bool pump(const DWORD& _iMs, TDone _pDone)
{
    const DWORD iStart = GetTickCount();
    for (;;) {
        MSG cMessage;
        while (PeekMessageW(&cMessage, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&cMessage);
            DispatchMessageW(&cMessage);
        }
        if (_pDone())
            return true;
        const DWORD iElapsed = GetTickCount() - iStart;
        if (iElapsed >= _iMs)
            return false;
        const DWORD iWait = _iMs - iElapsed < 20 ? _iMs - iElapsed : 20;
        HANDLE aHandles[1] = {g_cProcess.hProcess};
        MsgWaitForMultipleObjects(g_cProcess.hProcess ? 1 : 0, aHandles, FALSE, iWait, QS_ALLINPUT);
    }
}

HWND previewWindow()
{
    return g_hArea ? GetWindow(g_hArea, GW_CHILD) : nullptr;
}

bool start(const std::wstring& _sCommandLine)
{
    STARTUPINFOW cStartup = {};
    cStartup.cb = sizeof cStartup;
    std::wstring sLine = _sCommandLine;
    return CreateProcessW(nullptr, &sLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &cStartup,
                          &g_cProcess) != 0;
}

std::wstring widen(const std::string& _sText)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, _sText.c_str(), -1, nullptr, 0);
    std::wstring s(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, _sText.c_str(), -1, &s[0], n);
    return s;
}

std::wstring quoted(const std::string& _sText)
{
    return L"\"" + widen(_sText) + L"\"";
}

bool createHost()
{
    const HINSTANCE hInstance = GetModuleHandleW(nullptr);
    WNDCLASSW cClass = {};
    cClass.lpfnWndProc = hostProc;
    cClass.hInstance = hInstance;
    cClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    cClass.lpszClassName = L"QuelmarHost";
    RegisterClassW(&cClass);
    cClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    cClass.lpszClassName = L"QuelmarHostArea";
    RegisterClassW(&cClass);
    g_hHost = CreateWindowExW(0, L"QuelmarHost", L"Quelmar host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40,
                              40, 400, 320, nullptr, nullptr, hInstance, nullptr);
    // An area with a border, off the host's origin, like the monitor picture
    // of the Control Panel: the preview must take the area's client rectangle.
    g_hArea =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"QuelmarHostArea", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                        30, 20, 244, 184, g_hHost, nullptr, hInstance, nullptr);
    if (!g_hHost || !g_hArea)
        return false;
    ShowWindow(g_hHost, SW_SHOW);
    UpdateWindow(g_hHost);
    return true;
}

std::string facts()
{
    const HWND hChild = previewWindow();
    if (!hChild)
        return "facts none";
    const LONG_PTR iStyle = GetWindowLongPtrW(hChild, GWL_STYLE);
    RECT cArea = {}, cChild = {};
    GetClientRect(g_hArea, &cArea);
    MapWindowPoints(g_hArea, nullptr, reinterpret_cast<POINT*>(&cArea), 2);
    GetWindowRect(hChild, &cChild);
    const bool bCovers = EqualRect(&cArea, &cChild) != 0;
    char aLine[256];
    std::snprintf(
        aLine, sizeof aLine,
        "facts parent=%d ischild=%d wschild=%d wspopup=%d covers=%d visible=%d child=%ld,%ld,%ld,%ld "
        "area=%ld,%ld,%ld,%ld",
        GetParent(hChild) == g_hArea, IsChild(g_hArea, hChild) != 0, (iStyle & WS_CHILD) != 0,
        (iStyle & WS_POPUP) != 0, bCovers, IsWindowVisible(hChild) != 0, cChild.left, cChild.top,
        cChild.right, cChild.bottom, cArea.left, cArea.top, cArea.right, cArea.bottom);
    return aLine;
}

// "cursor shown=S drawn=D": the cursor's show count allows it (S), and its
// image changes a black or a white background (D); a blank cursor shows
// but draws nothing.
std::string cursorState()
{
    CURSORINFO cInfo = {};
    cInfo.cbSize = sizeof cInfo;
    if (!GetCursorInfo(&cInfo))
        return "cursor none";
    const bool bShown = (cInfo.flags & CURSOR_SHOWING) != 0;
    bool bDrawn = false;
    if (cInfo.hCursor) {
        const int w = 64, h = 64;
        const HDC hScreen = GetDC(nullptr);
        const HDC hDc = CreateCompatibleDC(hScreen);
        const HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, w, h);
        const HGDIOBJ hOld = SelectObject(hDc, hBitmap);
        for (const int iBrush : {BLACK_BRUSH, WHITE_BRUSH}) {
            RECT cRect = {0, 0, w, h};
            FillRect(hDc, &cRect, static_cast<HBRUSH>(GetStockObject(iBrush)));
            const COLORREF iBackground = GetPixel(hDc, 0, 0);
            DrawIconEx(hDc, 0, 0, cInfo.hCursor, 0, 0, 0, nullptr, DI_NORMAL);
            for (int y = 0; y < h && !bDrawn; ++y)
                for (int x = 0; x < w && !bDrawn; ++x)
                    bDrawn = GetPixel(hDc, x, y) != iBackground;
        }
        SelectObject(hDc, hOld);
        DeleteObject(hBitmap);
        DeleteDC(hDc);
        ReleaseDC(nullptr, hScreen);
    }
    return std::string("cursor shown=") + (bShown ? "1" : "0") + " drawn=" + (bDrawn ? "1" : "0") +
           " h=" + std::to_string(reinterpret_cast<INT_PTR>(cInfo.hCursor));
}

// The visible top-level windows of the saver: "windows N L,T,R,B ...".
std::string saverWindows()
{
    struct CFound
    {
        DWORD iProcess;
        std::string sRects;
        int iCount;
    } cFound = {g_cProcess.dwProcessId, std::string(), 0};
    EnumWindows(
        [](HWND _hWindow, LPARAM _iFound) -> BOOL {
            CFound& c = *reinterpret_cast<CFound*>(_iFound);
            DWORD iProcess = 0;
            GetWindowThreadProcessId(_hWindow, &iProcess);
            RECT cRect = {};
            if (iProcess == c.iProcess && IsWindowVisible(_hWindow) && GetWindowRect(_hWindow, &cRect)) {
                char aRect[64];
                std::snprintf(aRect, sizeof aRect, " %ld,%ld,%ld,%ld", cRect.left, cRect.top, cRect.right,
                              cRect.bottom);
                c.sRects += aRect;
                ++c.iCount;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&cFound));
    return "windows " + std::to_string(cFound.iCount) + cFound.sRects;
}

// "monitors N L,T,R,B[*] ...", in EnumDisplayMonitors' order.
std::string monitors()
{
    std::string sMonitors;
    int iCount = 0;
    struct CFound
    {
        std::string& sRects;
        int& iCount;
    } cFound = {sMonitors, iCount};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR _hMonitor, HDC, LPRECT, LPARAM _iFound) -> BOOL {
            CFound& c = *reinterpret_cast<CFound*>(_iFound);
            MONITORINFO cInfo = {};
            cInfo.cbSize = sizeof cInfo;
            if (GetMonitorInfoW(_hMonitor, &cInfo)) {
                const RECT& r = cInfo.rcMonitor;
                char aRect[64];
                std::snprintf(aRect, sizeof aRect, " %ld,%ld,%ld,%ld%s", r.left, r.top, r.right, r.bottom,
                              (cInfo.dwFlags & MONITORINFOF_PRIMARY) ? "*" : "");
                c.sRects += aRect;
                ++c.iCount;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&cFound));
    return "monitors " + std::to_string(iCount) + sMonitors;
}

// A broadcast on its way to the saver's windows.
struct CBroadcast
{
    DWORD iProcess;
    UINT iMessage;
    WPARAM iEvent;
    LPARAM iParameter;
    int iCount;

    void send(const HWND& _hWindow)
    {
        DWORD_PTR iResult = 0;
        if (SendMessageTimeoutW(_hWindow, iMessage, iEvent, iParameter, SMTO_ABORTIFHUNG, 5000, &iResult) !=
            0)
            ++iCount;
    }
};

// Sends _iMessage (WM_POWERBROADCAST by default) with _iEvent and
// _iParameter to the saver's visible top-level windows and to the preview;
// the number of windows told.
int broadcast(const WPARAM& _iEvent, const LPARAM& _iParameter, const UINT& _iMessage = WM_POWERBROADCAST)
{
    CBroadcast cBroadcast = {g_cProcess.dwProcessId, _iMessage, _iEvent, _iParameter, 0};
    EnumWindows(
        [](HWND _hWindow, LPARAM _iBroadcast) -> BOOL {
            CBroadcast& c = *reinterpret_cast<CBroadcast*>(_iBroadcast);
            DWORD iProcess = 0;
            GetWindowThreadProcessId(_hWindow, &iProcess);
            if (iProcess == c.iProcess && IsWindowVisible(_hWindow))
                c.send(_hWindow);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&cBroadcast));
    if (const HWND hPreview = previewWindow())
        cBroadcast.send(hPreview);
    return cBroadcast.iCount;
}

// Tells the saver's windows and the preview a power setting's new value, as
// Windows' PBT_POWERSETTINGCHANGE does, where Wine sends none: the setting is
// written into the saver's own memory, which its lParam points to. The number
// of windows told.
int powerSetting(const GUID& _cSetting, const DWORD& _iValue)
{
    struct CSetting
    {
        POWERBROADCAST_SETTING cHead;
        BYTE aRest[sizeof(DWORD)];
    } cSetting = {};
    cSetting.cHead.PowerSetting = _cSetting;
    cSetting.cHead.DataLength = sizeof(DWORD);
    std::memcpy(cSetting.cHead.Data, &_iValue, sizeof _iValue);
    void* const pRemote = g_cProcess.hProcess ? VirtualAllocEx(g_cProcess.hProcess, nullptr, sizeof cSetting,
                                                               MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                                              : nullptr;
    if (!pRemote || !WriteProcessMemory(g_cProcess.hProcess, pRemote, &cSetting, sizeof cSetting, nullptr))
        return 0;
    // The memory stays: a message still queued may read it.
    return broadcast(PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(pRemote));
}

// The settings, spelt out: MinGW's libraries may lack them.
const GUID kDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
const GUID kPowerSource = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
const GUID kPowerSaving = {0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};

// "powerstatus N ac=A saver=S": PBT_APMPOWERSTATUSCHANGE sent to N windows,
// after which they read the status again, and the status as they will read
// it (ACLineStatus, and the battery saver's bit).
std::string powerStatus()
{
    const int iCount = broadcast(PBT_APMPOWERSTATUSCHANGE, 0);
    SYSTEM_POWER_STATUS cStatus = {};
    if (!GetSystemPowerStatus(&cStatus))
        return "powerstatus " + std::to_string(iCount) + " none";
    return "powerstatus " + std::to_string(iCount) + " ac=" + std::to_string(cStatus.ACLineStatus) +
           " saver=" + std::to_string(cStatus.Reserved1 & 1);
}

// What Windows reads from a screen saver's file without running it: string
// 1 (the name it lists), the file version and the first icon group.
std::string resources(const std::string& _sPath)
{
    const std::wstring sPath = widen(_sPath);
    const HMODULE hModule = LoadLibraryExW(sPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!hModule)
        return "resources none";
    wchar_t aName[256] = {};
    const int iName = LoadStringW(hModule, 1, aName, 256);
    const bool bIcon =
        FindResourceW(hModule, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != nullptr; // RT_GROUP_ICON
    FreeLibrary(hModule);
    std::string sVersion = "none";
    DWORD iHandle = 0;
    const DWORD iSize = GetFileVersionInfoSizeW(sPath.c_str(), &iHandle);
    std::vector<char> vInfo(iSize);
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT iFixed = 0;
    if (iSize && GetFileVersionInfoW(sPath.c_str(), 0, iSize, vInfo.data()) &&
        VerQueryValueW(vInfo.data(), L"\\", reinterpret_cast<void**>(&pFixed), &iFixed) && pFixed)
        sVersion = std::to_string(HIWORD(pFixed->dwFileVersionMS)) + "." +
                   std::to_string(LOWORD(pFixed->dwFileVersionMS)) + "." +
                   std::to_string(HIWORD(pFixed->dwFileVersionLS)) + "." +
                   std::to_string(LOWORD(pFixed->dwFileVersionLS));
    char aUtf8[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, aName, iName, aUtf8, sizeof aUtf8 - 1, nullptr, nullptr);
    return std::string("resources version=") + sVersion + " icon=" + (bIcon ? "1" : "0") + " name=" + aUtf8;
}

DWORD exitCode()
{
    DWORD iCode = STILL_ACTIVE;
    if (g_cProcess.hProcess)
        GetExitCodeProcess(g_cProcess.hProcess, &iCode);
    return iCode;
}

// Runs the command at _vWords[i], moving i past its arguments; false when
// there is no such command.
bool execute(const std::vector<std::string>& _vWords, std::size_t& i)
{
    const std::string sCommand = _vWords[i];
    const auto hasArgument = [&]() { return i + 1 < _vWords.size(); };
    const auto number = [&]() {
        return hasArgument() ? static_cast<DWORD>(std::atol(_vWords[++i].c_str())) : 0ul;
    };
    if (sCommand == "preview" && hasArgument()) {
        const std::string sSaver = _vWords[++i];
        if (!createHost()) {
            say("preview 0");
            return true;
        }
        // The handle in decimal, as the Control Panel passes it.
        const std::wstring sArea =
            std::to_wstring(static_cast<long long>(reinterpret_cast<INT_PTR>(g_hArea)));
        std::wstring sArguments;
        while (hasArgument())
            sArguments += L" " + widen(_vWords[++i]);
        if (sArguments.empty())
            sArguments = L" /p HWND";
        for (std::size_t iAt = sArguments.find(L"HWND"); iAt != std::wstring::npos;
             iAt = sArguments.find(L"HWND", iAt))
            sArguments.replace(iAt, 4, sArea);
        say(start(quoted(sSaver) + sArguments) ? "preview 1" : "preview 0");
    } else if (sCommand == "start" && hasArgument()) {
        std::wstring sLine = quoted(_vWords[++i]);
        while (hasArgument())
            sLine += L" " + widen(_vWords[++i]);
        say(start(sLine) ? "start 1" : "start 0");
    } else if (sCommand == "resources" && hasArgument()) {
        say(resources(_vWords[++i]));
    } else if (sCommand == "child") {
        say(pump(number(), [] { return previewWindow() != nullptr; }) ? "child 1" : "child 0");
    } else if (sCommand == "facts") {
        say(facts());
    } else if (sCommand == "area") {
        RECT cArea = {};
        GetClientRect(g_hArea, &cArea);
        MapWindowPoints(g_hArea, nullptr, reinterpret_cast<POINT*>(&cArea), 2);
        char aLine[96];
        std::snprintf(aLine, sizeof aLine, "area %ld %ld %ld %ld", cArea.left, cArea.top,
                      cArea.right - cArea.left, cArea.bottom - cArea.top);
        say(aLine);
    } else if (sCommand == "windows") {
        say(saverWindows());
    } else if (sCommand == "monitors") {
        say(monitors());
    } else if (sCommand == "displaychange") {
        const HDC hScreen = GetDC(nullptr);
        const int iDepth = GetDeviceCaps(hScreen, BITSPIXEL) * GetDeviceCaps(hScreen, PLANES);
        ReleaseDC(nullptr, hScreen);
        const LPARAM iSize = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        say("displaychange " +
            std::to_string(broadcast(static_cast<WPARAM>(iDepth), iSize, WM_DISPLAYCHANGE)));
    } else if (sCommand == "running") {
        BOOL bRunning = FALSE;
        SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &bRunning, 0);
        say(bRunning ? "running 1" : "running 0");
    } else if (sCommand == "cursor") {
        say(cursorState());
    } else if (sCommand == "sleep") {
        pump(number(), [] { return false; });
        say("sleep");
    } else if (sCommand == "syscommand") {
        const HWND hChild = previewWindow();
        say(hChild && PostMessageW(hChild, WM_SYSCOMMAND, SC_CLOSE, 0) ? "syscommand 1" : "syscommand 0");
    } else if (sCommand == "power" && hasArgument()) {
        say("power " + std::to_string(powerSetting(kDisplayState, number() != 0 ? 1 : 0)));
    } else if (sCommand == "battery" && hasArgument()) {
        say("battery " + std::to_string(powerSetting(kPowerSource, number())));
    } else if (sCommand == "batterysaver" && hasArgument()) {
        say("batterysaver " + std::to_string(powerSetting(kPowerSaving, number())));
    } else if (sCommand == "powerstatus") {
        say(powerStatus());
    } else if (sCommand == "host" && hasArgument()) {
        // Shown or hidden, as a Control Panel closed to the tray.
        const bool bShow = number() != 0;
        say(g_hHost && (ShowWindow(g_hHost, bShow ? SW_SHOW : SW_HIDE), true) ? "host 1" : "host 0");
    } else if (sCommand == "destroy") {
        say(g_hHost && DestroyWindow(g_hHost) ? "destroy 1" : "destroy 0");
    } else if (sCommand == "exit") {
        pump(number(), [] { return exitCode() != STILL_ACTIVE; });
        const DWORD iCode = exitCode();
        say(iCode == STILL_ACTIVE ? std::string("exit running") : "exit " + std::to_string(iCode));
    } else {
        say("unknown " + sCommand);
        return false;
    }
    return true;
}

std::vector<std::string> words(const std::string& _sLine)
{
    std::vector<std::string> vWords;
    std::istringstream cStream(_sLine);
    std::string sWord;
    while (cStream >> sWord)
        vWords.push_back(sWord);
    return vWords;
}

} // namespace

int main(int argc, char** argv)
{
    bool bOk = true;
    if (argc > 1) {
        const std::vector<std::string> vWords(argv + 1, argv + argc);
        for (std::size_t i = 0; i < vWords.size() && bOk; ++i)
            bOk = execute(vWords, i);
    } else {
        // One command a line, answered before the next is read.
        char aLine[4096];
        while (bOk && std::fgets(aLine, sizeof aLine, stdin)) {
            const std::vector<std::string> vWords = words(aLine);
            for (std::size_t i = 0; i < vWords.size() && bOk; ++i)
                bOk = execute(vWords, i);
        }
    }
    if (g_cProcess.hProcess && exitCode() == STILL_ACTIVE)
        TerminateProcess(g_cProcess.hProcess, 1);
    return bOk ? 0 : 2;
}
