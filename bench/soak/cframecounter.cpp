// SPDX-License-Identifier: GPL-3.0-or-later
#include "cframecounter.h"

#include <cstdlib>
#include <xcb/damage.h>
#include <xcb/xcb.h>

CFrameCounter::CFrameCounter(const QString& _sDisplay)
    : m_pConnection(xcb_connect(_sDisplay.toLocal8Bit().constData(), nullptr))
{
    if (xcb_connection_has_error(m_pConnection) != 0)
        return;
    const xcb_query_extension_reply_t* pExtension = xcb_get_extension_data(m_pConnection, &xcb_damage_id);
    if (!pExtension || !pExtension->present)
        return;
    // The server speaks Damage to a client only after this handshake.
    xcb_damage_query_version_reply_t* pVersion = xcb_damage_query_version_reply(
        m_pConnection,
        xcb_damage_query_version(m_pConnection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr);
    if (!pVersion)
        return;
    std::free(pVersion);
    m_iFirstEvent = pExtension->first_event;
}

CFrameCounter::~CFrameCounter()
{
    xcb_disconnect(m_pConnection);
}

void CFrameCounter::watch(const QStringList& _vWindows)
{
    if (!isValid())
        return;
    // What arrived so far still counts; a window no longer listed drops out.
    poll();
    QMap<std::uint32_t, int> vKept;
    for (const QString& sWindow : _vWindows) {
        const std::uint32_t iWindow = sWindow.toUInt();
        if (iWindow == 0)
            continue;
        if (!m_vDamaged.contains(iWindow)) {
            m_vDamaged.insert(iWindow);
            // Raw rectangles: one report for every drawing request, none merged.
            xcb_damage_create(m_pConnection, xcb_generate_id(m_pConnection), iWindow,
                              XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        }
        vKept.insert(iWindow, m_vFrames.value(iWindow));
    }
    xcb_flush(m_pConnection);
    m_vFrames = vKept;
}

void CFrameCounter::poll()
{
    if (!isValid())
        return;
    while (xcb_generic_event_t* pEvent = xcb_poll_for_event(m_pConnection)) {
        if ((pEvent->response_type & 0x7F) == m_iFirstEvent + XCB_DAMAGE_NOTIFY) {
            const auto* pDamage = reinterpret_cast<const xcb_damage_notify_event_t*>(pEvent);
            // A request that damaged several rectangles sends one report
            // each, all but the last marked as followed by more.
            if ((pDamage->level & 0x80) == 0 && m_vFrames.contains(pDamage->drawable))
                ++m_vFrames[pDamage->drawable];
        }
        std::free(pEvent);
    }
}

QMap<std::uint32_t, int> CFrameCounter::take()
{
    poll();
    const QMap<std::uint32_t, int> vFrames = m_vFrames;
    for (auto it = m_vFrames.begin(); it != m_vFrames.end(); ++it)
        it.value() = 0;
    return vFrames;
}
