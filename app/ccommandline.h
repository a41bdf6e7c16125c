// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ccommandgrammar.h"
#include "platform.h"

#include <QString>
#include <QStringList>

// The Unix screen-saver options, as XScreenSaver and MATE pass them to a
// "hack": --root or --window-id ID picks the window to draw into, --particles,
// --mode, --scale, --on-battery and --fps override the settings file; --help and --version
// (or -h) print and end. Each option also has the single-dash form. A
// command line with none of these words keeps the Windows dispatch, in the
// forms Windows' own savers take, in any case: /s or -s the saver; /p ID,
// -p ID, /p:ID or -p:ID the preview; anything else (/c, /c:ID, -c, nothing)
// the settings dialog. Qt's own options (-platform, -display, ...) are
// passed over. The words are read by CCommandGrammar, as quelmar-render
// reads its own.
class CCommandLine
{
public:
    enum class EAction
    {
        Windows, // no option of ours: /s, /p or the dialog
        Hack,    // draw into a window
        Help,
        Version,
        Error, // the reason is in error()
    };

    // The Windows dispatch's way of running.
    enum class EBranch
    {
        Saver,
        Preview,
        Dialog,
    };

    CCommandLine();

    // _vArguments includes the program name first.
    EAction parse(const QStringList& _vArguments);

    QString error() const { return m_sError; }
    static QString helpText();

    // Windows: the branch, and for the preview the host window's id as
    // written (hostGiven() false when no word follows /p).
    EBranch branch() const { return m_eBranch; }
    bool hostGiven() const { return m_bHostGiven; }
    QString host() const { return m_sHost; }
    // The preview's host window, checked before any display is reached, so
    // that a bad line gives the same status with or without one. False,
    // with a one-line reason naming what was given ("/p: 123: ..."), for no
    // id or one that is not an id.
    bool previewHost(platform::NativeHandle& _iWindow, QString& _sError) const;
    // The words that named the host, as given ("/p 1234", "/P:0x4d2").
    QString hostShown() const { return m_sHostShown; }

    // Hack: the window, from --window-id or XSCREENSAVER_WINDOW; 0 with
    // --root alone means the root window.
    bool root() const { return m_bRoot; }
    platform::NativeHandle window() const { return m_iWindow; }
    // The shared options (particles(), mode(), scale(), over()) as read.
    const CCommandGrammar& grammar() const { return m_cGrammar; }
    bool fps() const { return m_bFps; }
    // --on-battery as an index of its row; -1 when not given.
    int onBattery() const { return m_cGrammar.onBattery(); }
    // _cBase with the values the line gives in their place.
    COptionTable::CValues over(const COptionTable::CValues& _cBase) const;

    // A window id as /p, --window-id and XSCREENSAVER_WINDOW take it, with
    // spaces around it: decimal with an optional sign, from -2147483648 to
    // 4294967295 (a negative one is the 32-bit value a signed handle prints
    // as), or 0x hexadecimal of 1 to 8 digits. False for anything else and
    // for 0, which names no window. The 32-bit value becomes the native
    // handle here, the platform's way (platform::fromWindowId), and travels
    // as that to the window system.
    static bool parseWindow(const QString& _sText, platform::NativeHandle& _iWindow);

private:
    EAction fail(const QString& _sError);
    void readWindows(const QStringList& _vWords);

    CCommandGrammar m_cGrammar;
    bool m_bRoot = false;
    bool m_bWindowId = false;
    platform::NativeHandle m_iWindow = 0;
    bool m_bFps = false;
    EBranch m_eBranch = EBranch::Dialog;
    bool m_bHostGiven = false;
    QString m_sHost;
    // The words that named the preview's host, as given, for messages.
    QString m_sHostShown;
    // "/p:" with nothing after the colon, and a word after it.
    bool m_bIdAfterColonWord = false;
    QString m_sError;
};
