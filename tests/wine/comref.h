// A minimal owning holder for one COM interface reference, so that every test
// path releases what it took.
#pragma once

#include "platform/platform.h"

template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // The address of the holder's slot for an out parameter; drops what was held.
    T** Out() {
        Reset();
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    // Releases the reference; the result of that Release, 0 when nothing was held.
    ULONG Reset() {
        ULONG cRef = 0;
        if (m_p) cRef = m_p->Release();
        m_p = nullptr;
        return cRef;
    }

private:
    T* m_p = nullptr;
};
