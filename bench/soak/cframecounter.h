// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>

struct xcb_connection_t;

// Counts the frames a program shows in its X windows, from outside: the X
// server's Damage extension reports every drawing request into a watched
// window (the saver puts each frame with one request), so the count needs
// nothing from the program itself.
class CFrameCounter
{
public:
    explicit CFrameCounter(const QString& _sDisplay);
    ~CFrameCounter();
    CFrameCounter(const CFrameCounter&) = delete;
    CFrameCounter& operator=(const CFrameCounter&) = delete;

    // False when the server cannot be reached or has no Damage extension.
    bool isValid() const { return m_iFirstEvent >= 0; }
    // Watches these windows (decimal ids) from now on, and no others; a
    // window watched before keeps its count.
    void watch(const QStringList& _vWindows);
    // Reads the reports that have arrived, without waiting.
    void poll();
    // The frames counted in each watched window since the last call.
    QMap<std::uint32_t, int> take();

private:
    xcb_connection_t* m_pConnection = nullptr;
    int m_iFirstEvent = -1;
    QMap<std::uint32_t, int> m_vFrames;
    QSet<std::uint32_t> m_vDamaged; // one damage object a window, ever
};
