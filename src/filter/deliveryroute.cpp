// The output's delivery route: references for deliveries in progress, let go of
// by the last delivery out when the connection went meanwhile.
#include "filter/deliveryroute.h"

#include "platform/thread.h"

CDeliveryRoute::~CDeliveryRoute() {
    ReleaseLinks({m_pAllocator.load(), m_pInput.load(), m_pPeer.load()});
    for (size_t i = 0; i < m_nRetired; ++i) ReleaseLinks(m_Retired[i]);
}

void CDeliveryRoute::Open(IMemAllocator* pAllocator, IMemInputPin* pInput, IPin* pPeer) {
    Close();
    if (pAllocator) pAllocator->AddRef();
    if (pInput) pInput->AddRef();
    if (pPeer) pPeer->AddRef();
    m_pAllocator.store(pAllocator);
    m_pInput.store(pInput);
    m_pPeer.store(pPeer);
}

void CDeliveryRoute::Close() {
    const Links old{m_pAllocator.exchange(nullptr), m_pInput.exchange(nullptr), m_pPeer.exchange(nullptr)};
    if (!old.pAllocator && !old.pInput && !old.pPeer) return;
    for (;;) {
        {
            CSpinAutoLock lock(&m_lockRetired);
            if (m_nRetired < kRetiredRoom) {
                m_Retired[m_nRetired++] = old;
                m_bRetiredPending.store(true);
                break;
            }
        }
        // Deliveries stayed in progress across every closing there is room for.
        SleepMilliseconds(1);
        ReleaseRetiredIfIdle();
    }
    // A delivery that read the objects entered before they were taken off and
    // keeps the count above 0 until it leaves; that one lets go of them then.
    if (m_nInFlight.load() == 0) ReleaseRetiredIfIdle();
}

void CDeliveryRoute::Leave() {
    if (m_nInFlight.fetch_sub(1) == 1 && m_bRetiredPending.load()) ReleaseRetiredIfIdle();
}

void CDeliveryRoute::ReleaseRetiredIfIdle() {
    std::array<Links, kRetiredRoom> taken{};
    size_t nTaken = 0;
    {
        CSpinAutoLock lock(&m_lockRetired);
        // Counted after the objects were taken off: 0 means that every delivery
        // that may have read them has left.
        if (m_nInFlight.load() != 0) return;
        for (; nTaken < m_nRetired; ++nTaken) taken[nTaken] = m_Retired[nTaken];
        m_nRetired = 0;
        m_bRetiredPending.store(false);
    }
    // Outside the lock: a release may end the downstream filter.
    for (size_t i = 0; i < nTaken; ++i) ReleaseLinks(taken[i]);
}

void CDeliveryRoute::ReleaseLinks(const Links& links) {
    if (links.pAllocator) links.pAllocator->Release();
    if (links.pInput) links.pInput->Release();
    if (links.pPeer) links.pPeer->Release();
}
