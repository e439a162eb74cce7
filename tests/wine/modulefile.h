// The built tesselmux.ax as the tests reach it: its path (compiled in as
// TM_MUX_MODULE_PATH), file identity checks, and the module loaded into the test
// process with its entry points.
#pragma once

#include <string>

#include "platform/platform.h"

// The module's path as the build names it.
std::wstring MuxModulePath();

// True when both paths name one existing file (same volume and file index).
bool IsSameFile(const std::wstring& pathA, const std::wstring& pathB);

// LoadLibrary of the module for the object's life; the process keeps one more
// reference when COM has loaded it too, so this is the very module COM uses.
class LoadedMuxModule {
public:
    LoadedMuxModule();
    ~LoadedMuxModule();
    LoadedMuxModule(const LoadedMuxModule&) = delete;
    LoadedMuxModule& operator=(const LoadedMuxModule&) = delete;

    // True when the module loaded and both entry points were found.
    bool IsValid() const { return m_pCanUnloadNow && m_pGetClassObject; }
    HMODULE Handle() const { return m_hModule; }
    HRESULT CanUnloadNow() const { return m_pCanUnloadNow(); }
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) const {
        return m_pGetClassObject(clsid, riid, ppv);
    }
    // True when the code or data at the address belongs to this module.
    bool Holds(const void* pAddress) const;

private:
    using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    HMODULE m_hModule = nullptr;
    CanUnloadNowFn m_pCanUnloadNow = nullptr;
    GetClassObjectFn m_pGetClassObject = nullptr;
};
