// SPDX-License-Identifier: GPL-3.0-or-later
// The display check on X11 and Wayland: an X server answers on DISPLAY (or
// -display NAME), or a compositor listens on WAYLAND_DISPLAY's socket.

#include "display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

std::string variable(const char* _pName)
{
    const char* pValue = std::getenv(_pName);
    return pValue ? std::string(pValue) : std::string();
}

// The value of Qt's option _pName (-name VALUE or --name VALUE), else empty.
std::string qtOption(const int& _iArgc, char* const* _pArgv, const char* _pName)
{
    for (int i = 1; i + 1 < _iArgc; ++i) {
        const char* pArgument = _pArgv[i];
        if (pArgument[0] == '-' && pArgument[1] == '-')
            ++pArgument;
        if (pArgument[0] == '-' && std::strcmp(pArgument + 1, _pName) == 0)
            return _pArgv[i + 1];
    }
    return std::string();
}

// "" when an X server answers on _sDisplay, else why not.
std::string reachX(const std::string& _sDisplay)
{
    if (_sDisplay.empty())
        return "DISPLAY is not set";
    xcb_connection_t* pConnection = xcb_connect(_sDisplay.c_str(), nullptr);
    const bool bOk = xcb_connection_has_error(pConnection) == 0;
    xcb_disconnect(pConnection);
    return bOk ? std::string() : "no X server answers on DISPLAY=" + _sDisplay;
}

// "" when a compositor accepts a connection on WAYLAND_DISPLAY, else why not.
std::string reachWayland()
{
    const std::string sName = variable("WAYLAND_DISPLAY");
    if (sName.empty())
        return "WAYLAND_DISPLAY is not set";
    std::string sPath = sName;
    if (sName[0] != '/') {
        const std::string sRuntime = variable("XDG_RUNTIME_DIR");
        if (sRuntime.empty())
            return "WAYLAND_DISPLAY=" + sName + " but XDG_RUNTIME_DIR is not set";
        sPath = sRuntime + "/" + sName;
    }
    sockaddr_un cAddress = {};
    cAddress.sun_family = AF_UNIX;
    if (sPath.size() >= sizeof cAddress.sun_path)
        return "WAYLAND_DISPLAY=" + sName + ": the socket's path is too long";
    std::memcpy(cAddress.sun_path, sPath.c_str(), sPath.size() + 1);
    const int iSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bOk =
        iSocket >= 0 && connect(iSocket, reinterpret_cast<const sockaddr*>(&cAddress), sizeof cAddress) == 0;
    if (iSocket >= 0)
        close(iSocket);
    return bOk ? std::string() : "no Wayland compositor listens on " + sPath;
}

} // namespace

bool reachesX()
{
    return reachX(variable("DISPLAY")).empty();
}

DisplayCheck checkDisplay(const int& _iArgc, char* const* _pArgv)
{
    // The command line's choice wins over the environment's, as in Qt.
    std::string sPlatform = qtOption(_iArgc, _pArgv, "platform");
    if (sPlatform.empty())
        sPlatform = variable("QT_QPA_PLATFORM");
    sPlatform = sPlatform.substr(0, sPlatform.find(':'));
    const bool bX = sPlatform.empty() || sPlatform == "xcb";
    const bool bWayland = sPlatform.empty() || sPlatform.compare(0, 7, "wayland") == 0;
    // Any other platform (offscreen, minimal, eglfs, ...) is Qt's to judge.
    if (!bX && !bWayland)
        return DisplayCheck();

    std::string sDisplay = qtOption(_iArgc, _pArgv, "display");
    if (sDisplay.empty())
        sDisplay = variable("DISPLAY");
    std::string sWhy;
    if (bX) {
        sWhy = reachX(sDisplay);
        if (sWhy.empty())
            return DisplayCheck();
    }
    if (bWayland) {
        const std::string sWayland = reachWayland();
        if (sWayland.empty())
            return DisplayCheck();
        sWhy += (sWhy.empty() ? "" : ", ") + sWayland;
    }
    DisplayCheck cCheck;
    cCheck.status = NoDisplayStatus;
    cCheck.message = "no display to draw on: " + sWhy +
                     "\nrun it in a desktop session, or set DISPLAY to a running X server";
    return cCheck;
}

} // namespace platform
