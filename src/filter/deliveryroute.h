// CDeliveryRoute: what the output pin's deliveries reach downstream (the
// allocator, the peer's IMemInputPin, the peer pin), with references of its own,
// so that undoing the connection does not pull them from under a delivery in
// progress. A delivery passes without a lock (one atomic increment and one
// decrement); closing the route takes the objects off it at once and lets go of
// them once no delivery is in progress: at once, or when the last delivery that
// may use them leaves.
#pragma once

#include <array>
#include <atomic>

#include "base/spinlock.h"
#include "platform/platform.h"

class CDeliveryRoute {
public:
    CDeliveryRoute() = default;
    // Lets go of everything; no delivery is in progress any more.
    ~CDeliveryRoute();
    CDeliveryRoute(const CDeliveryRoute&) = delete;
    CDeliveryRoute& operator=(const CDeliveryRoute&) = delete;

    // The connection completed: the route takes references on these (any may be
    // null). Caller holds the filter lock.
    void Open(IMemAllocator* pAllocator, IMemInputPin* pInput, IPin* pPeer);
    // The connection is undone: deliveries from now on find nothing; the objects
    // go once the deliveries that may use them have left. Never waits for a
    // delivery, but when deliveries stayed in progress across more closings than
    // it has room for (then it sleeps until they left). Caller holds the filter lock.
    void Close();

    // One delivery, for the length of a scope: what it reads stays alive until it ends.
    class CUse {
    public:
        explicit CUse(CDeliveryRoute* pRoute) : m_pRoute(pRoute) { m_pRoute->m_nInFlight.fetch_add(1); }
        ~CUse() { m_pRoute->Leave(); }
        CUse(const CUse&) = delete;
        CUse& operator=(const CUse&) = delete;
        IMemAllocator* Allocator() const { return m_pRoute->m_pAllocator.load(); }
        IMemInputPin* Input() const { return m_pRoute->m_pInput.load(); }
        IPin* Peer() const { return m_pRoute->m_pPeer.load(); }

    private:
        CDeliveryRoute* const m_pRoute;
    };

private:
    struct Links {
        IMemAllocator* pAllocator = nullptr;
        IMemInputPin* pInput = nullptr;
        IPin* pPeer = nullptr;
    };
    static constexpr size_t kRetiredRoom = 4;

    // A delivery has ended: the last one out lets go of the retired objects.
    void Leave();
    // Lets go of the retired objects when no delivery is in progress now.
    void ReleaseRetiredIfIdle();
    static void ReleaseLinks(const Links& links);

    std::atomic<IMemAllocator*> m_pAllocator{nullptr};  // one reference; swapped under the filter lock
    std::atomic<IMemInputPin*> m_pInput{nullptr};      // one reference; swapped under the filter lock
    std::atomic<IPin*> m_pPeer{nullptr};               // one reference; swapped under the filter lock
    std::atomic<int> m_nInFlight{0};                    // deliveries in progress; no lock
    std::atomic<bool> m_bRetiredPending{false};         // m_Retired holds objects; set and cleared
                                                        // under m_lockRetired, read without it
    CSpinLock m_lockRetired;                            // guards m_Retired and m_nRetired
    std::array<Links, kRetiredRoom> m_Retired{};        // taken off, one reference each
    size_t m_nRetired = 0;
};
