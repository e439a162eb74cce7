// The COM object base: live-object counting for module unloading, the
// non-delegating unknown that aggregation needs, and the delegating IUnknown
// macro that every interface of an object uses.
#pragma once

#include <atomic>

#include "platform/platform.h"

// The inner unknown of an aggregatable object: the same three slots as IUnknown,
// answered by the object itself whatever its outer unknown is.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// Counts the live objects of the module; DllCanUnloadNow refuses while any exists.
class CBaseObject {
public:
    // pName is kept as given (not copied); it may be null.
    explicit CBaseObject(const WCHAR* pName);
    virtual ~CBaseObject();
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    // Number of CBaseObject instances alive in this module.
    static LONG ObjectsActive();

protected:
    const WCHAR* m_pName;

private:
    static std::atomic<LONG> m_cObjects;
};

// A reference-counted COM object that may be aggregated. With an outer unknown,
// GetOwner() is that outer; without one, GetOwner() is this object's own
// non-delegating unknown. The object deletes itself when its count reaches 0.
class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    CUnknown(const WCHAR* pName, IUnknown* pUnk);
    // The same; phr is accepted for the conventional constructor shape and not written.
    CUnknown(const WCHAR* pName, IUnknown* pUnk, HRESULT* phr);
    ~CUnknown() override;

    // Answers IID_IUnknown with the non-delegating unknown; E_NOINTERFACE otherwise.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // The unknown that the delegating IUnknown methods go to; holds no reference.
    IUnknown* GetOwner() const { return m_pUnknown; }
    // This object's non-delegating unknown as an IUnknown (what an aggregating
    // outer keeps); no reference is taken.
    IUnknown* GetNonDelegatingUnknown() { return &m_InnerUnknown; }

protected:
    std::atomic<LONG> m_cRef;

private:
    // The IUnknown face of the non-delegating methods.
    class CInnerUnknown : public IUnknown {
    public:
        explicit CInnerUnknown(CUnknown* pObject) : m_pObject(pObject) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            return m_pObject->NonDelegatingQueryInterface(riid, ppv);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return m_pObject->NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_pObject->NonDelegatingRelease(); }

    private:
        CUnknown* m_pObject;
    };

    CInnerUnknown m_InnerUnknown;
    IUnknown* const m_pUnknown;
};

// Stores pUnk in *ppv after taking a reference on it; E_POINTER for a null ppv.
HRESULT GetInterface(IUnknown* pUnk, void** ppv);

// The three IUnknown methods of every interface a CUnknown-derived class offers,
// all sent to the owner (the outer unknown, or the object's own inner unknown).
#define DECLARE_IUNKNOWN                                                                       \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {                            \
        return GetOwner()->QueryInterface(riid, ppv);                                          \
    }                                                                                          \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }                    \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
