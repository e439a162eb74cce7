// CComRef: the one owning holder of a COM interface reference. It releases the
// reference when it goes or is reset, so that every path out of a scope gives back
// what it took; it moves but does not copy.
#pragma once

#include <utility>

template <class T>
class CComRef {
public:
    CComRef() = default;
    // Takes over a reference the caller holds (no AddRef).
    explicit CComRef(T* p) : m_p(p) {}
    ~CComRef() { Reset(); }
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;
    CComRef(CComRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    CComRef& operator=(CComRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }

    // Releases the reference held, if any: the result of that Release, 0 when
    // nothing was held.
    unsigned long Reset() {
        unsigned long cRef = 0;
        if (m_p) cRef = m_p->Release();
        m_p = nullptr;
        return cRef;
    }
    // For out-parameters: releases the old reference; the callee stores a new one.
    T** Out() {
        Reset();
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    // Gives the reference to the caller, who releases it; the holder is empty.
    T* Detach() { return std::exchange(m_p, nullptr); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// A holder of a new reference to p (AddRef'd); empty for null. For objects made
// with no reference, whose creator takes the first.
template <class T>
CComRef<T> HoldReference(T* p) {
    if (p) p->AddRef();
    return CComRef<T>(p);
}
