// The output's delivery route: references for deliveries in progress, let go of
// when the delivery lock shows that no delivery can be using them.
#include "filter/deliveryroute.h"

#include "platform/thread.h"

CDeliveryRoute::~CDeliveryRoute() {
    ReleaseLinks({m_pAllocator.load(), m_pInput.load(), m_pPeer.load()});
    for (size_t i = 0; i < m_nRetired; ++i) ReleaseLinks(m_Retired[i]);
}

void CDeliveryRoute::Open(CCritSec* pDeliveryLock, IMemAllocator* pAllocator, IMemInputPin* pInput, IPin* pPeer) {
    Close();
    if (pAllocator) pAllocator->AddRef();
    if (pInput) pInput->AddRef();
    if (pPeer) pPeer->AddRef();
    m_pDeliveryLock.store(pDeliveryLock);
    m_pAllocator.store(pAllocator, std::memory_order_release);
    m_pInput.store(pInput, std::memory_order_release);
    m_pPeer.store(pPeer, std::memory_order_release);
}

void CDeliveryRoute::Close() {
    const Links old{m_pAllocator.exchange(nullptr), m_pInput.exchange(nullptr), m_pPeer.exchange(nullptr)};
    if (!old.pAllocator && !old.pInput && !old.pPeer) return;
    // A delivery that read the objects before they were taken off holds the
    // delivery lock until it ends: they go when that lock can be had.
    while (!Retire(old)) {
        // Closings came one after another during one delivery: wait for it to end.
        if (!ReleaseRetiredIfIdle()) SleepMilliseconds(1);
    }
    ReleaseRetiredIfIdle();
}

bool CDeliveryRoute::Retire(const Links& links) {
    CSpinAutoLock lock(&m_lockRetired);
    if (m_nRetired == kRetiredRoom) return false;
    m_Retired[m_nRetired++] = links;
    m_bRetiredPending.store(true, std::memory_order_release);
    return true;
}

bool CDeliveryRoute::ReleaseRetiredIfIdle() {
    CCritSec* pLock = m_pDeliveryLock.load();
    // A thread that holds the lock may be inside a delivery further up its stack.
    if (!pLock || pLock->IsHeldByCurrentThread() || !pLock->TryLock()) return false;
    ReleaseRetired();
    pLock->Unlock();
    return true;
}

void CDeliveryRoute::ReleaseRetired() {
    std::array<Links, kRetiredRoom> taken{};
    size_t nTaken = 0;
    {
        CSpinAutoLock lock(&m_lockRetired);
        for (; nTaken < m_nRetired; ++nTaken) taken[nTaken] = m_Retired[nTaken];
        m_nRetired = 0;
        m_bRetiredPending.store(false, std::memory_order_relaxed);
    }
    // Outside the spin lock: a release may end the downstream filter.
    for (size_t i = 0; i < nTaken; ++i) ReleaseLinks(taken[i]);
}

void CDeliveryRoute::ReleaseLinks(const Links& links) {
    if (links.pAllocator) links.pAllocator->Release();
    if (links.pInput) links.pInput->Release();
    if (links.pPeer) links.pPeer->Release();
}
