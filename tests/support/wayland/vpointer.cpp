// SPDX-License-Identifier: GPL-3.0-or-later
// quelmar-vpointer [STEP...]: a pointer device on a Wayland compositor's seat
// (wlr-virtual-pointer), for tests on a headless compositor, whose seat has
// none. The steps, in order, each sent and acknowledged before the next:
//   move DX DY   a relative motion, in pixels
//   button       a left click
//   wheel        one wheel step down
//   wait MS      a pause
// Without arguments it reads steps from standard input, one a line, and
// answers each with a line "done" (or "error"): one device for a whole test,
// as a mouse is (sway drops the first motion of a new device).
// Status 0 when every step was sent, 1 without a compositor or the protocol.

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <wayland-client.h>

namespace {

struct CGlobals
{
    wl_seat* m_pSeat = nullptr;
    zwlr_virtual_pointer_manager_v1* m_pManager = nullptr;
};

void onGlobal(void* _pData, wl_registry* _pRegistry, uint32_t _iName, const char* _pInterface, uint32_t)
{
    CGlobals* const pGlobals = static_cast<CGlobals*>(_pData);
    if (std::strcmp(_pInterface, wl_seat_interface.name) == 0 && !pGlobals->m_pSeat)
        pGlobals->m_pSeat =
            static_cast<wl_seat*>(wl_registry_bind(_pRegistry, _iName, &wl_seat_interface, 1));
    else if (std::strcmp(_pInterface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        pGlobals->m_pManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(_pRegistry, _iName, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void onGlobalRemove(void*, wl_registry*, uint32_t)
{}

const wl_registry_listener kRegistry = {onGlobal, onGlobalRemove};

uint32_t now()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Runs the steps; 0 when all were sent, 1 when the compositor went away, 2
// for a step it does not know.
int runSteps(wl_display* _pDisplay, zwlr_virtual_pointer_v1* _pPointer,
             const std::vector<std::string>& _vSteps)
{
    for (std::size_t i = 0; i < _vSteps.size(); ++i) {
        const std::string& sStep = _vSteps[i];
        if (sStep == "move" && i + 2 < _vSteps.size()) {
            const double dx = std::atof(_vSteps[i + 1].c_str());
            const double dy = std::atof(_vSteps[i + 2].c_str());
            i += 2;
            zwlr_virtual_pointer_v1_motion(_pPointer, now(), wl_fixed_from_double(dx),
                                           wl_fixed_from_double(dy));
        } else if (sStep == "button") {
            zwlr_virtual_pointer_v1_button(_pPointer, now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(_pPointer);
            zwlr_virtual_pointer_v1_button(_pPointer, now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (sStep == "wheel") {
            zwlr_virtual_pointer_v1_axis_source(_pPointer, WL_POINTER_AXIS_SOURCE_WHEEL);
            zwlr_virtual_pointer_v1_axis_discrete(_pPointer, now(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                  wl_fixed_from_int(15), 1);
        } else if (sStep == "wait" && i + 1 < _vSteps.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(_vSteps[++i].c_str())));
            continue;
        } else {
            std::fprintf(stderr, "quelmar-vpointer: unknown step %s\n", sStep.c_str());
            return 2;
        }
        zwlr_virtual_pointer_v1_frame(_pPointer);
        if (wl_display_roundtrip(_pDisplay) < 0) {
            std::fputs("quelmar-vpointer: the compositor went away\n", stderr);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    wl_display* const pDisplay = wl_display_connect(nullptr);
    if (!pDisplay) {
        std::fputs("quelmar-vpointer: no Wayland compositor\n", stderr);
        return 1;
    }
    CGlobals cGlobals;
    wl_registry* const pRegistry = wl_display_get_registry(pDisplay);
    wl_registry_add_listener(pRegistry, &kRegistry, &cGlobals);
    wl_display_roundtrip(pDisplay);
    if (!cGlobals.m_pManager) {
        std::fputs("quelmar-vpointer: the compositor has no virtual pointers\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* const pPointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(cGlobals.m_pManager, cGlobals.m_pSeat);
    wl_display_roundtrip(pDisplay);
    if (argc > 1) {
        std::vector<std::string> vSteps(argv + 1, argv + argc);
        const int iResult = runSteps(pDisplay, pPointer, vSteps);
        if (iResult != 0)
            return iResult;
    } else {
        std::string sLine;
        while (std::getline(std::cin, sLine)) {
            std::istringstream cLine(sLine);
            std::vector<std::string> vSteps;
            for (std::string sWord; cLine >> sWord;)
                vSteps.push_back(sWord);
            const int iResult = runSteps(pDisplay, pPointer, vSteps);
            std::cout << (iResult == 0 ? "done" : "error") << std::endl;
            if (iResult == 1)
                return 1;
        }
    }
    zwlr_virtual_pointer_v1_destroy(pPointer);
    wl_display_roundtrip(pDisplay);
    wl_display_disconnect(pDisplay);
    return 0;
}
