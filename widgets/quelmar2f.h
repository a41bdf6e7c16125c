// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform.h"
#include "qtsystem.h"

// The live preview inside a window of the screen-saver host ("/p <id>"). Its
// native window becomes a child of the host's window and covers its client
// area. It marks its run with the flag "2F" and closes itself when the host
// goes away or asks it to close, and, polled once a second, as soon as a
// full-screen saver ("1F") or the settings dialog ("3F") has started, or the
// host's window is found gone. With "black" on battery it is black while the
// machine saves power.
class Quelmar2F : public QtSystem
{
    Q_OBJECT

public:
    // _iHost: the host's window, as the command line names it
    // (CCommandLine::previewHost).
    Quelmar2F(const platform::NativeHandle& _iHost, QWidget* parent = nullptr);
    ~Quelmar2F() override;

    // True when _iHost names a window to embed in; checked before building a
    // preview, whose construction already writes the settings file.
    static bool isHost(const platform::NativeHandle& _iHost);
    // False when the host would not take the preview as its child (an X11
    // InputOnly window): nothing is shown and no flag is written.
    bool embedded() const { return m_bEmbedded; }

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    // Not while the host is hidden or minimised, nor while covered.
    bool canBeSeen() override;

private slots:
    // The poll once a second, beside the frame clock of QtWidget.
    void slotTimer();

private:
    platform::NativeHandle m_iHost;
    bool m_bEmbedded = false;
};
