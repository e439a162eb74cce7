// The class factory over the module's template table: one CFactoryTemplate per
// class the module serves. The module defines g_Templates and g_cTemplates.
#pragma once

#include <atomic>

#include "base/setup.h"
#include "base/unknown.h"

// Makes a new object; returns its non-delegating unknown (no reference taken yet)
// or null. May report a failure through phr, in which case the object is deleted.
typedef CUnknown* (*LPFNNewCOMObject)(IUnknown* pUnkOuter, HRESULT* phr);
// Called with true when the module is loaded and false when it is unloaded.
typedef void (*LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

struct CFactoryTemplate {
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    bool IsClassID(REFCLSID rclsid) const { return IsEqualGUID(*m_ClsID, rclsid); }
    CUnknown* CreateInstance(IUnknown* pUnk, HRESULT* phr) const { return m_lpfnNew(pUnk, phr); }
};

// The module's table, defined by the module.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// IClassFactory for one template. Counts as a live object of the module.
class CClassFactory : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // CLASS_E_NOAGGREGATION for an outer unknown with an interface other than
    // IID_IUnknown; E_OUTOFMEMORY when the create function gives nothing;
    // otherwise the failure it reported or the new object's answer for riid.
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    // True while some LockServer(TRUE) is not matched by LockServer(FALSE).
    static bool IsLocked() { return m_cLocked.load() > 0; }

private:
    std::atomic<LONG> m_cRef{0};
    const CFactoryTemplate* m_pTemplate;
    static std::atomic<LONG> m_cLocked;
};
