// CBasePin: IPin and IQualityControl for one pin of a CBaseFilter, with the
// connection logic (media type negotiation, ReceiveConnection, Disconnect) that
// input and output pins share.
#pragma once

#include <atomic>
#include <string>

#include "base/mediatype.h"
#include "base/unknown.h"
#include "platform/sync.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // pFilter owns the pin (no reference is held); pLock is the lock of the pin's
    // connection state, usually the filter's; pName is copied. phr is not written.
    CBasePin(const WCHAR* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
             const WCHAR* pName, PIN_DIRECTION dir);

    DECLARE_IUNKNOWN

    // IPin and IQualityControl; IUnknown through CUnknown.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // A pin's references count on its filter.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;
    ~CBasePin() override;

    // The media type version: raised whenever the types GetMediaType offers change,
    // so that media type enumerators report VFW_E_ENUM_OUT_OF_SYNC.
    virtual LONG GetMediaTypeVersion();
    void IncrementTypeVersion();

    // State changes of the filter, called for connected pins: S_OK by default.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME tStart);

    // S_OK when the type is acceptable, any other result refuses it.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    // Records the agreed type in m_mt; E_OUTOFMEMORY when it cannot be copied.
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    // Refuses a peer of the same direction with VFW_E_INVALID_DIRECTION.
    virtual HRESULT CheckConnect(IPin* pPin);
    // Undoes what CheckConnect and CompleteConnect did: S_OK by default.
    virtual HRESULT BreakConnect();
    // The last step of a connection, after the peer is recorded: S_OK by default.
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    // The type at iPosition that this pin proposes: S_OK with the type; S_FALSE
    // (or any other result) ends the list. The default proposes nothing.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);

    // IPin
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** ppPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IQualityControl: Notify is not handled here (E_NOTIMPL); SetSink records the
    // sink without a reference.
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    bool IsConnected() const { return m_Connected != nullptr; }
    bool IsStopped() const;
    // The connected peer (no reference is taken), or null.
    IPin* GetConnected() const { return m_Connected; }
    const WCHAR* Name() const { return m_strName.c_str(); }
    PIN_DIRECTION Direction() const { return m_dir; }
    // The agreed media type (valid while connected).
    const CMediaType& CurrentMediaType() const { return m_mt; }

protected:
    // One connection attempt with pmt: CheckConnect, CheckMediaType, the peer's
    // ReceiveConnection, CompleteConnect; everything is undone on a failure.
    HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    // Tries every type of the enumerator that matches the partial type pmt (any
    // when null); VFW_E_NO_ACCEPTABLE_TYPES when each was refused as a type.
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    // The receiving pin's types first, then this pin's own.
    HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    // Forgets the peer after BreakConnect; S_FALSE when there is none.
    HRESULT DisconnectInternal();

    std::wstring m_strName;
    IPin* m_Connected = nullptr;  // one reference while connected
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;
    std::atomic<bool> m_bRunTimeError{false};
    CMediaType m_mt;
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink = nullptr;
    LONG m_TypeVersion = 1;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0;
    double m_dRate = 1.0;
};
