// CDeliveryRoute: what the output pin's deliveries reach downstream (the
// allocator, the peer's IMemInputPin, the peer pin), with references of its own,
// so that undoing the connection does not pull them from under a delivery in
// progress. Every delivery runs with the delivery lock held (the engine's receive
// lock, which puts deliveries one after the other), so a delivery costs no atomic
// read-modify-write: closing the route takes the objects off at once and lets go
// of them once no delivery can be using them — at once when it can take the
// delivery lock without waiting, else at the start of the next delivery, or when
// the route goes.
#pragma once

#include <array>
#include <atomic>

#include "base/spinlock.h"
#include "platform/platform.h"
#include "platform/sync.h"

class CDeliveryRoute {
public:
    CDeliveryRoute() = default;
    // Lets go of everything; no delivery is in progress any more.
    ~CDeliveryRoute();
    CDeliveryRoute(const CDeliveryRoute&) = delete;
    CDeliveryRoute& operator=(const CDeliveryRoute&) = delete;

    // The connection completed: the route takes references on these (any may be
    // null); pDeliveryLock is the lock every delivery holds. Caller holds the
    // filter lock.
    void Open(CCritSec* pDeliveryLock, IMemAllocator* pAllocator, IMemInputPin* pInput, IPin* pPeer);
    // The connection is undone: deliveries from now on find nothing. Never waits
    // for a delivery, but when closings kept coming during one delivery beyond the
    // room kept for them (then it sleeps until the delivery lock is free). Caller
    // holds the filter lock.
    void Close();

    // A delivery begins: lets go of what closings took off since the last one.
    // Caller holds the delivery lock.
    void BeginDelivery() {
        if (m_bRetiredPending.load(std::memory_order_acquire)) ReleaseRetired();
    }
    // The objects, for a delivery that has begun; null once closed.
    IMemAllocator* Allocator() const { return m_pAllocator.load(std::memory_order_acquire); }
    IMemInputPin* Input() const { return m_pInput.load(std::memory_order_acquire); }
    IPin* Peer() const { return m_pPeer.load(std::memory_order_acquire); }

private:
    struct Links {
        IMemAllocator* pAllocator = nullptr;
        IMemInputPin* pInput = nullptr;
        IPin* pPeer = nullptr;
    };
    static constexpr size_t kRetiredRoom = 4;

    // Keeps links until no delivery can be using them; false when there is no room.
    bool Retire(const Links& links);
    // Lets go of the retired objects. Caller holds the delivery lock (or no
    // delivery can be in progress).
    void ReleaseRetired();
    // ReleaseRetired when the delivery lock can be had without waiting from a
    // thread that is not inside a delivery; false otherwise.
    bool ReleaseRetiredIfIdle();
    static void ReleaseLinks(const Links& links);

    std::atomic<CCritSec*> m_pDeliveryLock{nullptr};    // set by Open under the filter lock
    std::atomic<IMemAllocator*> m_pAllocator{nullptr};  // one reference; swapped under the filter lock
    std::atomic<IMemInputPin*> m_pInput{nullptr};      // one reference; swapped under the filter lock
    std::atomic<IPin*> m_pPeer{nullptr};               // one reference; swapped under the filter lock
    std::atomic<bool> m_bRetiredPending{false};         // m_Retired holds objects; set and cleared
                                                        // under m_lockRetired, read without it
    CSpinLock m_lockRetired;                            // guards m_Retired and m_nRetired
    std::array<Links, kRetiredRoom> m_Retired{};        // taken off, one reference each
    size_t m_nRetired = 0;
};
