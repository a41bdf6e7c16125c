// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ends the event loop on the signals that ask a process to stop (SIGTERM from
// a screen-saver daemon, systemd or kill; SIGINT; SIGHUP), so that main()
// returns normally and every window's destructor withdraws what it announced.
// Call once, after the application object exists. A no-op on Windows, where a
// GUI process receives no such signals.
namespace platform {

void quitOnSignals();

} // namespace platform
