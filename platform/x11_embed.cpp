#include "platform.h"

namespace platform {

bool setParent(const NativeHandle& _iChild, const NativeHandle& _iHost)
{
    (void)_iChild;
    (void)_iHost;
    return false;
}

bool getClientRect(const NativeHandle& _iHost, Rect& _cRect)
{
    (void)_iHost;
    (void)_cRect;
    return false;
}

HostMessage hostMessage(const char* _pEventType, void* _pMessage, const NativeHandle& _iHost)
{
    (void)_pEventType;
    (void)_pMessage;
    (void)_iHost;
    return HostMessage::Other;
}

} // namespace platform
