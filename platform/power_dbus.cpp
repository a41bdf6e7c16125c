// SPDX-License-Identifier: GPL-3.0-or-later
// The power source over the system bus: UPower's OnBattery, and the active
// profile of power-profiles-daemon under its first name and the one it has
// with UPower. Every call is asynchronous and followed by the property's
// changes and by its service coming and going. Only the connection itself
// waits for the bus: it is made on a thread of its own, after a look whether
// the bus answers at all, and until the answers come the machine counts as
// on mains power.

#include "power.h"
#include "powersource.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

const char* const kConnection = "quelmar-power";
const char* const kProperties = "org.freedesktop.DBus.Properties";

// A property that tells whether the machine saves power.
struct CProperty
{
    const char* pService;
    const char* pPath;
    const char* pInterface;
    const char* pName;
    // The text that means saving; nullptr for a boolean, true when saving.
    const char* pSaving;
};

const CProperty kSources[] = {
    {"org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery", nullptr},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles", "ActiveProfile",
     "power-saver"},
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
     "org.freedesktop.UPower.PowerProfiles", "ActiveProfile", "power-saver"},
};
const int kSourceCount = static_cast<int>(std::size(kSources));

// How long the bus has to answer the first line of a handshake.
const int kAnswerMs = 1000;

// Whether the system bus answers at all. Qt's connection waits for ever on a
// bus that takes the connection but never answers (a daemon stopped or
// hung), and holds up every other bus connection of the process meanwhile,
// Qt's own on the GUI thread among them (accessibility): such a bus is no
// bus here. Only a Unix socket's path is looked at; any other address is
// left to Qt.
bool busAnswers()
{
    QByteArray cAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (cAddress.isEmpty())
        cAddress = "unix:path=/var/run/dbus/system_bus_socket";
    // The first address, as libdbus tries it first.
    const QByteArray cFirst = cAddress.split(';').value(0);
    if (!cFirst.startsWith("unix:"))
        return true;
    QByteArray cPath;
    bool bAbstract = false;
    for (const QByteArray& cPair : cFirst.mid(5).split(',')) {
        if (cPair.startsWith("path=")) {
            cPath = QByteArray::fromPercentEncoding(cPair.mid(5));
        } else if (cPair.startsWith("abstract=")) {
            cPath = QByteArray::fromPercentEncoding(cPair.mid(9));
            bAbstract = true;
        }
    }
    sockaddr_un cSocket{};
    cSocket.sun_family = AF_UNIX;
    const std::size_t iOffset = bAbstract ? 1 : 0;
    if (cPath.isEmpty() || iOffset + static_cast<std::size_t>(cPath.size()) >= sizeof cSocket.sun_path)
        return true;
    std::memcpy(cSocket.sun_path + iOffset, cPath.constData(), static_cast<std::size_t>(cPath.size()));
    const socklen_t iLength =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + iOffset +
                               static_cast<std::size_t>(cPath.size()) + (bAbstract ? 0 : 1));
    const int iSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (iSocket < 0)
        return false;
    // A handshake with no mechanism named: any bus answers it with those it has.
    static const char kAsk[] = "\0AUTH\r\n";
    pollfd cPoll{iSocket, POLLIN, 0};
    char cAnswer[64];
    const bool bAnswers = ::connect(iSocket, reinterpret_cast<const sockaddr*>(&cSocket), iLength) == 0 &&
                          ::send(iSocket, kAsk, sizeof kAsk - 1, MSG_NOSIGNAL) == sizeof kAsk - 1 &&
                          ::poll(&cPoll, 1, kAnswerMs) == 1 &&
                          ::recv(iSocket, cAnswer, sizeof cAnswer, 0) > 0;
    ::close(iSocket);
    return bAnswers;
}

class CPowerBus : public QObject, public CPowerSource
{
    Q_OBJECT

public:
    // Made with the application object, and gone with it.
    static CPowerBus* instance(const bool& _bMake)
    {
        static QPointer<CPowerBus> s_pBus;
        if (!s_pBus && _bMake && QCoreApplication::instance())
            s_pBus = new CPowerBus(QCoreApplication::instance());
        return s_pBus;
    }

    ~CPowerBus() override
    {
        const std::lock_guard<std::mutex> cLock(m_pHandoff->cMutex);
        m_pHandoff->pBus = nullptr;
    }

    void start()
    {
        if (m_bStarted)
            return;
        m_bStarted = true;
        const std::shared_ptr<CHandoff> pHandoff = m_pHandoff;
        std::thread([pHandoff] {
            const bool bConnected = busAnswers() && QDBusConnection::connectToBus(QDBusConnection::SystemBus,
                                                                                  QLatin1String(kConnection))
                                                        .isConnected();
            const std::lock_guard<std::mutex> cLock(pHandoff->cMutex);
            if (bConnected && pHandoff->pBus) {
                CPowerBus* const pBus = pHandoff->pBus;
                QMetaObject::invokeMethod(
                    pBus, [pBus] { pBus->connected(); }, Qt::QueuedConnection);
            }
        }).detach();
    }

private slots:
    void slotChanged(const QString& _sInterface, const QVariantMap& _vChanged,
                     const QStringList& _vInvalidated)
    {
        for (int i = 0; i < kSourceCount; ++i) {
            if (_sInterface != QLatin1String(kSources[i].pInterface))
                continue;
            const QString sName = QLatin1String(kSources[i].pName);
            if (_vChanged.contains(sName))
                take(i, _vChanged.value(sName));
            else if (_vInvalidated.contains(sName))
                read(i);
        }
    }

private:
    // What the connecting thread tells, and only while this object lives.
    struct CHandoff
    {
        std::mutex cMutex;
        CPowerBus* pBus = nullptr;
    };

    explicit CPowerBus(QObject* parent) : QObject(parent), m_pHandoff(std::make_shared<CHandoff>())
    {
        m_pHandoff->pBus = this;
    }

    static QDBusConnection bus() { return QDBusConnection(QLatin1String(kConnection)); }

    void connected()
    {
        QDBusConnection cBus = bus();
        QDBusServiceWatcher* const pServices = new QDBusServiceWatcher(this);
        pServices->setConnection(cBus);
        pServices->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        for (int i = 0; i < kSourceCount; ++i) {
            const CProperty& cSource = kSources[i];
            pServices->addWatchedService(QLatin1String(cSource.pService));
            // Before the first read, so that no change falls between the two.
            cBus.connect(QLatin1String(cSource.pService), QLatin1String(cSource.pPath),
                         QLatin1String(kProperties), QStringLiteral("PropertiesChanged"), this,
                         SLOT(slotChanged(QString, QVariantMap, QStringList)));
            read(i);
        }
        connect(pServices, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString& _sService, const QString&, const QString& _sOwner) {
                    for (int i = 0; i < kSourceCount; ++i) {
                        if (_sService != QLatin1String(kSources[i].pService))
                            continue;
                        // A service that ended saves nothing; one that
                        // started (again) is asked.
                        if (_sOwner.isEmpty())
                            set(i, false);
                        else
                            read(i);
                    }
                });
    }

    void read(const int& _iSource)
    {
        const CProperty& cSource = kSources[_iSource];
        QDBusMessage cCall =
            QDBusMessage::createMethodCall(QLatin1String(cSource.pService), QLatin1String(cSource.pPath),
                                           QLatin1String(kProperties), QStringLiteral("Get"));
        cCall << QLatin1String(cSource.pInterface) << QLatin1String(cSource.pName);
        // A service that is not running is not started for us: it counts as
        // mains power until it starts by itself.
        cCall.setAutoStartService(false);
        QDBusPendingCallWatcher* const pCall = new QDBusPendingCallWatcher(bus().asyncCall(cCall), this);
        connect(pCall, &QDBusPendingCallWatcher::finished, this,
                [this, _iSource](QDBusPendingCallWatcher* _pCall) {
                    _pCall->deleteLater();
                    const QDBusMessage cReply = _pCall->reply();
                    if (cReply.type() == QDBusMessage::ReplyMessage && !cReply.arguments().isEmpty())
                        take(_iSource, cReply.arguments().first());
                    else
                        set(_iSource, false);
                });
    }

    void take(const int& _iSource, const QVariant& _cValue)
    {
        const QVariant cValue = _cValue.userType() == qMetaTypeId<QDBusVariant>()
                                    ? _cValue.value<QDBusVariant>().variant()
                                    : _cValue;
        const char* const pSaving = kSources[_iSource].pSaving;
        set(_iSource, pSaving ? cValue.toString() == QLatin1String(pSaving) : cValue.toBool());
    }

    std::shared_ptr<CHandoff> m_pHandoff;
    bool m_bStarted = false;
};

} // namespace

bool isSavingPower()
{
    const CPowerBus* const pBus = CPowerBus::instance(false);
    return pBus && pBus->savingPower();
}

void watchPowerSource(QObject* _pReceiver, const NativeHandle&, const std::function<void()>& _fChanged)
{
    CPowerBus* const pBus = CPowerBus::instance(true);
    if (!pBus)
        return;
    pBus->watch(_pReceiver, _fChanged);
    pBus->start();
}

} // namespace platform

#include "power_dbus.moc"
