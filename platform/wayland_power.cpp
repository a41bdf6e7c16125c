// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs' power on a Wayland compositor, as wlr-output-power-management
// reports it. A compositor may go on sending frame callbacks to the surfaces
// of an output it has powered off (sway's headless outputs do), so the saver
// asks for the power itself, on a connection of its own: Qt's is not to be
// had through public API.

#include "session.h"

#include "wlr-output-power-management-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <cstring>
#include <vector>
#include <wayland-client.h>

namespace platform {

namespace {

struct COutput
{
    wl_output* pOutput = nullptr;
    zwlr_output_power_v1* pPower = nullptr;
    QString sName; // as QScreen::name() has it (wl_output 4)
    bool bOn = true;
};

struct CWatcher
{
    QPointer<QObject> pReceiver;
    std::function<void()> fChanged;
};

class CPowerClient
{
public:
    static CPowerClient& instance()
    {
        static CPowerClient cClient;
        return cClient;
    }

    bool isOn(const QScreen* _pScreen) const
    {
        if (!_pScreen)
            return true;
        // By name; a compositor too old to name its outputs announces them in
        // the order Qt lists its screens.
        const QList<QScreen*> vScreens = QGuiApplication::screens();
        for (std::size_t i = 0; i < m_vOutputs.size(); ++i)
            if (m_vOutputs[i]->sName.isEmpty() ? vScreens.value(static_cast<int>(i)) == _pScreen
                                               : m_vOutputs[i]->sName == _pScreen->name())
                return m_vOutputs[i]->bOn;
        return true;
    }

    void watch(QObject* _pReceiver, const std::function<void()>& _fChanged)
    {
        if (m_pDisplay)
            m_vWatchers.push_back({_pReceiver, _fChanged});
    }

private:
    CPowerClient()
    {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            return;
        m_pDisplay = wl_display_connect(nullptr);
        if (!m_pDisplay)
            return;
        wl_registry* const pRegistry = wl_display_get_registry(m_pDisplay);
        wl_registry_add_listener(pRegistry, &kRegistry, this);
        // The globals, then the outputs' places and the first power modes.
        wl_display_roundtrip(m_pDisplay);
        if (!m_pManager) {
            // Nothing to learn here: leave the compositor alone.
            for (COutput* pOutput : m_vOutputs) {
                wl_output_destroy(pOutput->pOutput);
                delete pOutput;
            }
            m_vOutputs.clear();
            wl_registry_destroy(pRegistry);
            wl_display_disconnect(m_pDisplay);
            m_pDisplay = nullptr;
            return;
        }
        for (COutput* pOutput : m_vOutputs)
            power(pOutput);
        wl_display_roundtrip(m_pDisplay);
        m_pNotifier = new QSocketNotifier(wl_display_get_fd(m_pDisplay), QSocketNotifier::Read,
                                          QCoreApplication::instance());
        QObject::connect(m_pNotifier, &QSocketNotifier::activated, [this] { read(); });
    }

    void power(COutput* _pOutput)
    {
        _pOutput->pPower = zwlr_output_power_manager_v1_get_output_power(m_pManager, _pOutput->pOutput);
        zwlr_output_power_v1_add_listener(_pOutput->pPower, &kPower, _pOutput);
    }

    void read()
    {
        std::vector<bool> vBefore;
        for (const COutput* pOutput : m_vOutputs)
            vBefore.push_back(pOutput->bOn);
        if (wl_display_dispatch(m_pDisplay) < 0) {
            // The compositor went away: the program ends with it anyway.
            m_pNotifier->setEnabled(false);
            return;
        }
        wl_display_flush(m_pDisplay);
        bool bChanged = vBefore.size() != m_vOutputs.size();
        for (std::size_t i = 0; !bChanged && i < vBefore.size(); ++i)
            bChanged = vBefore[i] != m_vOutputs[i]->bOn;
        if (!bChanged)
            return;
        for (const CWatcher& cWatcher : m_vWatchers)
            if (cWatcher.pReceiver)
                cWatcher.fChanged();
    }

    static void global(void* _pData, wl_registry* _pRegistry, uint32_t _iName, const char* _pInterface,
                       uint32_t _iVersion)
    {
        CPowerClient* const pSelf = static_cast<CPowerClient*>(_pData);
        if (std::strcmp(_pInterface, wl_output_interface.name) == 0) {
            COutput* const pOutput = new COutput;
            pOutput->pOutput = static_cast<wl_output*>(
                wl_registry_bind(_pRegistry, _iName, &wl_output_interface, std::min(_iVersion, 4u)));
            wl_output_add_listener(pOutput->pOutput, &kOutput, pOutput);
            pSelf->m_vOutputs.push_back(pOutput);
            // An output added later gets its power object here.
            if (pSelf->m_pManager && pSelf->m_pNotifier)
                pSelf->power(pOutput);
        } else if (std::strcmp(_pInterface, zwlr_output_power_manager_v1_interface.name) == 0) {
            pSelf->m_pManager = static_cast<zwlr_output_power_manager_v1*>(
                wl_registry_bind(_pRegistry, _iName, &zwlr_output_power_manager_v1_interface, 1));
        }
    }
    static void globalRemove(void*, wl_registry*, uint32_t) {}

    static void geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                         const char*, int32_t)
    {}
    static void mode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
    static void done(void*, wl_output*) {}
    static void scale(void*, wl_output*, int32_t) {}
    static void name(void* _pData, wl_output*, const char* _pName)
    {
        static_cast<COutput*>(_pData)->sName = QString::fromUtf8(_pName);
    }
    static void description(void*, wl_output*, const char*) {}

    static void powerMode(void* _pData, zwlr_output_power_v1*, uint32_t _iMode)
    {
        static_cast<COutput*>(_pData)->bOn = _iMode != ZWLR_OUTPUT_POWER_V1_MODE_OFF;
    }
    static void powerFailed(void* _pData, zwlr_output_power_v1*)
    {
        // Gone, or taken by another client: no longer known, so seen.
        static_cast<COutput*>(_pData)->bOn = true;
    }

    static constexpr wl_registry_listener kRegistry = {global, globalRemove};
    static constexpr wl_output_listener kOutput = {geometry, mode, done, scale, name, description};
    static constexpr zwlr_output_power_v1_listener kPower = {powerMode, powerFailed};

    wl_display* m_pDisplay = nullptr;
    zwlr_output_power_manager_v1* m_pManager = nullptr;
    QSocketNotifier* m_pNotifier = nullptr;
    std::vector<COutput*> m_vOutputs; // for the process's life
    std::vector<CWatcher> m_vWatchers;
};

} // namespace

bool isScreenPowered(const QScreen* _pScreen)
{
    return CPowerClient::instance().isOn(_pScreen);
}

void watchScreenPower(QObject* _pReceiver, const std::function<void()>& _fChanged)
{
    CPowerClient::instance().watch(_pReceiver, _fChanged);
}

} // namespace platform
