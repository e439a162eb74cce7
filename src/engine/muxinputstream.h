// IMuxInputStream: what the engine needs of one input: whether it is connected,
// how its packets are framed, taking a media type change that a sample carries,
// and putting its description into the track registry. The input pin implements it.
#pragma once

#include "platform/platform.h"

// How an input's packets are framed: the stream id byte, whether they carry the
// time block, and the time scale of its time value.
struct MuxFraming {
    LONG streamId = 0;
    bool bTimeBlock = false;
    DWORD timeScale = 0;
};

class IMuxInputStream {
public:
    // True while the input has a peer. Takes no lock.
    virtual bool HasPeer() const = 0;
    // The framing of the input's next packet. Takes no lock; the caller holds the
    // receive lock, under which only TakeMediaType changes it.
    // Written through a pointer: a returned struct would be packed through memory.
    virtual void GetFraming(MuxFraming* pFraming) const = 0;
    MuxFraming Framing() const {
        MuxFraming framing;
        GetFraming(&framing);
        return framing;
    }
    // The input takes the type as its own (its SetMediaType); that result. A
    // failure leaves the format as the analysis left it. Takes the filter lock;
    // the caller holds the receive lock.
    virtual HRESULT TakeMediaType(const AM_MEDIA_TYPE* pmt) = 0;
    // A copy of the input's agreed type for the caller (DeleteMediaType), or null
    // when none can be made. Takes the filter lock.
    virtual AM_MEDIA_TYPE* CopyMediaType() = 0;
    // Puts the input's description, as its format stands, into the track
    // registry. Takes the filter lock; the caller holds the receive lock.
    virtual void UpdateDescription() = 0;

protected:
    ~IMuxInputStream() = default;
};
