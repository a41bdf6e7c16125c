// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The Unix screen-saver options, as XScreenSaver and MATE pass them to a
// "hack": --root or --window-id ID picks the window to draw into, --particles,
// --mode, --scale and --fps override the settings file; --help and --version
// (or -h) print and end. Each option also has the single-dash form. A
// command line with none of these words keeps the Windows dispatch (/s, /p,
// dialog). Qt's own options (-platform, -display, ...) are passed over. The
// words are read by CCommandGrammar, as quelmar-render reads its own.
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

    // _vArguments includes the program name first.
    EAction parse(const QStringList& _vArguments);

    QString error() const { return m_sError; }
    static QString helpText();

    // Hack: the window, from --window-id or XSCREENSAVER_WINDOW; 0 with
    // --root alone means the root window.
    bool root() const { return m_bRoot; }
    quint32 window() const { return m_iWindow; }
    // -1 when the option was not given.
    int particles() const { return m_iParticles; }
    int mode() const { return m_iMode; }
    int scale() const { return m_iScale; }
    bool fps() const { return m_bFps; }

    // An X window id, decimal or 0x hexadecimal; false when it is neither or
    // is 0 or beyond 32 bits.
    static bool parseWindow(const QString& _sText, quint32& _iWindow);

private:
    EAction fail(const QString& _sError);

    bool m_bRoot = false;
    bool m_bWindowId = false;
    quint32 m_iWindow = 0;
    int m_iParticles = -1;
    int m_iMode = -1;
    int m_iScale = -1;
    bool m_bFps = false;
    QString m_sError;
};
