// Presentation times from VOP time codes.
#include "source/voptimer.h"

#include "libav/libav.h"

namespace {

// Gives each sample an offset from its delayed decode time to the presentation time its time code
// asks for. Time has ReadHeaders bring the layer and clock up to date, then measures the tick's
// distance from an anchor, a tick paired with the slot it was presented at. Layer, clock and
// anchor carry over between samples, so samples must come in decode order until Restart.
const REFERENCE_TIME kUnitsPerSecond = 10000000;
// A presentation time further than this after its decode time is a jump.
const REFERENCE_TIME kMaxOffset = 10 * kUnitsPerSecond;

}  // namespace

CVopTimer::CVopTimer(const Mpeg4LayerTiming& layer, REFERENCE_TIME tDelay)
    : m_ConfiguredLayer(layer), m_tDelay(tDelay), m_Layer(layer) {}

void CVopTimer::Restart() {
    m_Layer = m_ConfiguredLayer;
    m_Clock.Restart();
    m_bAnchored = false;
}

bool CVopTimer::ReadHeaders(const BYTE* pData, size_t cbData, int64_t* pTick) {
    bool bFirstVop = true, bTimed = false;
    for (size_t at = FindMpeg4StartCode(pData, cbData, 0); at + 3 < cbData;
         at = FindMpeg4StartCode(pData, cbData, at + 3)) {
        const BYTE code = pData[at + 3];
        const BYTE* pHeader = pData + at + 4;
        const size_t cbHeader = cbData - at - 4;
        if (code >= MPEG4_VOL_START_CODE_FIRST && code <= MPEG4_VOL_START_CODE_LAST) {
            Mpeg4LayerTiming layer;
            // A header that fails to read leaves the earlier layer in force.
            if (ReadMpeg4LayerTiming(pHeader, cbHeader, &layer)) m_Layer = layer;
        } else if (code == MPEG4_GOV_START_CODE) {
            uint32_t seconds = 0;
            if (ReadMpeg4GovSeconds(pHeader, cbHeader, &seconds)) m_Clock.SetGovSeconds(seconds);
        } else if (code == MPEG4_VOP_START_CODE) {
            Mpeg4VopHeader vop;
            // A later VOP of the sample (one left packed) still moves the clock on.
            if (ReadMpeg4VopHeader(pHeader, cbHeader, m_Layer, &vop)) {
                const int64_t tick = m_Clock.Tick(vop, m_Layer.resolution);
                // Only the first VOP can time the sample: if it is unreadable, the result stays
                // false even when a later one is read.
                if (bFirstVop) *pTick = tick;
                bTimed = bTimed || bFirstVop;
            }
            bFirstVop = false;
        }
    }
    return bTimed;
}

void CVopTimer::Anchor(int64_t tick, REFERENCE_TIME tSlot) {
    m_bAnchored = true;
    m_nAnchorTick = tick;
    m_nAnchorResolution = m_Layer.resolution;
    m_tAnchor = tSlot;
}

void CVopTimer::Time(const BYTE* pData, size_t cbData, SampleTimes* pTimes) {
    const REFERENCE_TIME tSlot = pTimes->tStart;
    pTimes->tStart -= m_tDelay;
    pTimes->tStop -= m_tDelay;
    REFERENCE_TIME tPresent = tSlot;
    int64_t tick = 0;
    if (ReadHeaders(pData, cbData, &tick)) {
        // Ticks of different resolutions cannot be subtracted, so a new resolution needs a new
        // anchor.
        if (!m_bAnchored || m_nAnchorResolution != m_Layer.resolution) Anchor(tick, tSlot);
        // With resolution 25, delay 400000 and tick 0 anchored at slot 0, a P-VOP of tick 3 in
        // slot 400000 is presented at 1200000, offset 1200000; the B-VOP of tick 1 in slot 800000
        // at 400000, offset 0.
        const REFERENCE_TIME tApart = av_rescale(tick - m_nAnchorTick, kUnitsPerSecond, m_nAnchorResolution);
        if (__builtin_add_overflow(m_tAnchor, tApart, &tPresent) || tPresent < pTimes->tStart ||
            tPresent - pTimes->tStart > kMaxOffset) {
            Anchor(tick, tSlot);
            tPresent = tSlot;
        }
    }
    // Set for untimed samples too: their offset equals the delay, which cancels the shift of
    // tStart.
    pTimes->bHasOffset = true;
    pTimes->tOffset = tPresent - pTimes->tStart;
}
