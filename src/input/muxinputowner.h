// IMuxInputOwner: what an input pin needs of the filter that made it: the filter
// lock and the engine, the track registry, the input list (counting free inputs,
// removing a pin, the scan of a begin flush), what follows a completed
// connection, and the downstream pin. The filter implements it; the pin reaches
// nothing else of the filter.
#pragma once

#include <memory>

#include "engine/muxengine.h"
#include "platform/comref.h"
#include "platform/platform.h"
#include "platform/sync.h"
#include "stream/trackregistry.h"

class CMpeg4MuxInputPin;

class IMuxInputOwner {
public:
    // The filter lock: the base filter's and every pin's lock.
    virtual CCritSec* FilterLock() = 0;
    // The filter lock's storage, which the pin keeps alive with it: a pin that
    // outlives the filter counts its references under the same lock.
    virtual std::shared_ptr<CCritSec> SharedFilterLock() const = 0;
    virtual CMuxEngine* Engine() = 0;
    // The registry itself; caller holds the filter lock.
    virtual CTrackRegistry& Tracks() = 0;
    // Takes the track of streamId out; takes the filter lock.
    virtual void RemoveTrack(LONG streamId) = 0;
    // The number of inputs without a peer; caller holds the filter lock.
    virtual int CountFreeInputs() = 0;
    // Takes pPin out of the input list and destroys it; caller holds the filter lock.
    virtual HRESULT RemoveInputPin(CMpeg4MuxInputPin* pPin) = 0;
    // A connection of an input completed: the seeking pass-through is bound, the
    // output reconnected and a free input added when needed (results not used).
    // Caller holds the filter lock.
    virtual void OnInputConnected() = 0;
    // True when a connected input other than pPin is flushing; caller holds the filter lock.
    virtual bool IsOtherInputFlushing(const CMpeg4MuxInputPin* pPin) = 0;
    // The output pin's peer with a reference for the caller, or empty. Caller holds
    // the filter lock, which guards the output's connection.
    virtual CComRef<IPin> OutputPeer() = 0;
    // The filter is being destroyed and waits for the calls in progress on its
    // inputs: no release removes an input meanwhile. Caller holds the filter lock.
    virtual bool IsClosingInputs() const = 0;

protected:
    ~IMuxInputOwner() = default;
};
