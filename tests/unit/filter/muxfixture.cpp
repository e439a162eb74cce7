// The filter tests' fixture: creation, feeds connected with or without the peer's
// knowledge, and the leak check at the end.
#include "muxfixture.h"

#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

// Release returns the count after its decrement, which equals the count before the AddRef: 2 goes
// to 3 and back, and 2 is returned. Adding first keeps the Release from ever being the last one.
ULONG RefCount(IUnknown* pUnk) {
    pUnk->AddRef();
    return pUnk->Release();
}

// The cast selects the IUnknown overload; without it the call would match this overload again and
// recurse without end.
ULONG RefCount(CMpeg4MuxInputPin* pPin) { return RefCount(static_cast<IPin*>(pPin)); }

const CMediaType& FeedType() {
    static const CMediaType type = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000);
    return type;
}

CMpeg4Mux* CreateMux(IBaseFilter** ppFilter) {
    *ppFilter = nullptr;
    HRESULT hr = S_OK;
    CUnknown* pUnk = CMpeg4Mux::CreateInstance(nullptr, &hr);
    EXPECT_NE(pUnk, nullptr);
    EXPECT_EQ(hr, S_OK);
    if (!pUnk) return nullptr;
    // The new object starts with no reference. This query adds the first one, which becomes the
    // caller's, and the returned CMpeg4Mux pointer carries none of its own: it is valid only as
    // long as the filter is.
    if (pUnk->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(ppFilter)) != S_OK) {
        ADD_FAILURE() << "the multiplexer offers no IBaseFilter";
        return nullptr;
    }
    return static_cast<CMpeg4Mux*>(pUnk);
}

CFeedSource* ConnectedFeed(IPin* pInput) {
    CFeedSource* pFeed = new CFeedSource(FeedType());
    static_cast<IBaseFilter*>(pFeed)->AddRef();
    const HRESULT hr = pFeed->OutputPin()->Connect(pInput, &FeedType());
    EXPECT_EQ(hr, S_OK);
    if (hr == S_OK) return pFeed;
    static_cast<IBaseFilter*>(pFeed)->Release();
    return nullptr;
}

void MuxFixture::SetUp() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    m_cObjectsBefore = CBaseObject::ObjectsActive();
    m_pMux = CreateMux(&m_pFilter);
    ASSERT_NE(m_pMux, nullptr);
}

void MuxFixture::TearDown() {
    // The input side first, as its peer's release may remove the input.
    for (CFeedSource* pFeed : m_Feeds) {
        // A feed connected through ReceiveFeed has no peer on its own pin and is skipped here; its
        // input lets go of it when the filter is destroyed.
        if (IPin* pInput = pFeed->OutputPin()->GetConnected()) {
            pInput->Disconnect();
            pFeed->OutputPin()->Disconnect();
        }
    }
    if (m_pFilter) {
        // The filter goes before the feeds, because inputs that are still connected hold
        // references on them until then. The feeds can reach zero only afterwards.
        EXPECT_EQ(m_pFilter->Release(), 0u);
    }
    for (CFeedSource* pFeed : m_Feeds) EXPECT_EQ(static_cast<IBaseFilter*>(pFeed)->Release(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), m_cObjectsBefore) << "objects of the module left alive";
    CoUninitialize();
}

CFeedSource* MuxFixture::NewFeed() {
    CFeedSource* pFeed = new CFeedSource(FeedType());
    static_cast<IBaseFilter*>(pFeed)->AddRef();
    m_Feeds.push_back(pFeed);
    return pFeed;
}

HRESULT MuxFixture::ConnectFeed(int i) {
    CMpeg4MuxInputPin* pInput = Input(i);
    // The index is checked before NewFeed is called, so a bad one adds no feed to the fixture's
    // list.
    if (!pInput) return E_INVALIDARG;
    return NewFeed()->OutputPin()->Connect(static_cast<IPin*>(pInput), &FeedType());
}

HRESULT MuxFixture::ReceiveFeed(int i) {
    CMpeg4MuxInputPin* pInput = Input(i);
    if (!pInput) return E_INVALIDARG;
    return pInput->ReceiveConnection(static_cast<IPin*>(NewFeed()->OutputPin()), &FeedType());
}

HRESULT MuxFixture::DisconnectInput(int i) {
    CMpeg4MuxInputPin* pInput = Input(i);
    if (!pInput) return E_INVALIDARG;
    IPin* pPeer = pInput->GetConnected();
    // The input's Disconnect releases its reference on the peer, so the peer is held here until it
    // has been disconnected too.
    if (pPeer) pPeer->AddRef();
    HRESULT hr = pInput->Disconnect();
    // The peer lets go of the input last (its release may remove the input); a feed
    // pin that was never told of the connection answers S_FALSE.
    if (pPeer) {
        if (SUCCEEDED(hr)) pPeer->Disconnect();
        pPeer->Release();
    }
    return hr;
}

std::vector<std::wstring> MuxFixture::PinNames() {
    std::vector<std::wstring> names;
    for (int n = 0; n < m_pMux->GetPinCount(); ++n) names.push_back(m_pMux->GetPin(n)->Name());
    return names;
}
