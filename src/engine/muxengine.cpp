// The engine's inputs, the end of flush, and the track table of the output.
#include "engine/muxengine.h"

#include <algorithm>
#include <new>

#include "stream/outputmediatype.h"
#include "stream/trackinfo.h"
#include "tesselmux/muxlimits.h"

CMuxEngine::CMuxEngine(CCritSec* pFilterLock, IMuxOutput* pOutput) : m_pFilterLock(pFilterLock), m_pOutput(pOutput) {
    try {
        m_Inputs.reserve(MUX_MAX_INPUT_PINS);
        m_Connected.reserve(MUX_MAX_INPUT_PINS);
        m_ConnectedRoom.reserve(MUX_MAX_INPUT_PINS);
    } catch (...) {
        // The lists then grow on demand; AddInput copes with a failure.
    }
}

CMuxEngine::~CMuxEngine() {
    for (CEngineInput* pInput : m_Inputs) delete pInput;
    for (CEngineInput* pInput : m_Retired) delete pInput;
}

CEngineInput* CMuxEngine::AddInput(IMuxInputStream* pSource) {
    CheckLockHeld(m_pFilterLock, "CMuxEngine::AddInput");
    CEngineInput* pInput = new (std::nothrow) CEngineInput(pSource);
    if (!pInput) return nullptr;
    try {
        m_Inputs.push_back(pInput);
    } catch (...) {
        delete pInput;
        return nullptr;
    }
    try {
        // Room to retire every input this engine holds: RemoveInput never allocates.
        m_Retired.reserve(m_Inputs.size() + m_Retired.size());
        // Room to list every input as connected: RefreshConnectedInputs never allocates.
        m_ConnectedRoom.reserve(m_Inputs.size());
    } catch (...) {
        m_Inputs.pop_back();
        delete pInput;
        return nullptr;
    }
    InputsChanged();
    return pInput;
}

void CMuxEngine::RemoveInput(CEngineInput* pInput) {
    CheckLockHeld(m_pFilterLock, "CMuxEngine::RemoveInput");
    auto it = std::find(m_Inputs.begin(), m_Inputs.end(), pInput);
    if (it == m_Inputs.end()) return;
    m_Inputs.erase(it);
    InputsChanged();
    m_Retired.push_back(pInput);  // within the room AddInput kept; the sample path may still list it
}

void CMuxEngine::RefreshConnectedInputs() {
    if (!m_bInputsChanged.load(std::memory_order_acquire)) return;
    CAutoLock lock(m_pFilterLock);
    // Every change sets the mark under the filter lock: none is missed here.
    m_bInputsChanged.store(false, std::memory_order_relaxed);
    // AddInput keeps room for every input in m_ConnectedRoom whenever m_Connected
    // has less: the push_backs below never allocate.
    if (m_Connected.capacity() < m_Inputs.size()) {
        m_Connected.swap(m_ConnectedRoom);
        m_ConnectedRoom.clear();
    }
    m_Connected.clear();
    for (CEngineInput* pInput : m_Inputs) {
        const bool bConnected = pInput->IsConnected();
        pInput->SetListedConnected(bConnected);
        if (bConnected) m_Connected.push_back(pInput);
    }
    for (CEngineInput* pInput : m_Retired) delete pInput;
    m_Retired.clear();
    m_bCachedMinimumValid = false;
}

void CMuxEngine::ResetLastStarts() {
    CheckLockHeld(m_pFilterLock, "CMuxEngine::ResetLastStarts");
    for (CEngineInput* pInput : m_Inputs)
        if (pInput->IsConnected()) pInput->SetLastStart(0);
    InputsChanged();
}

void CMuxEngine::EndRun() {
    CheckLockHeld(&m_csReceive, "CMuxEngine::EndRun");
    CheckLockHeld(m_pFilterLock, "CMuxEngine::EndRun");
    for (CEngineInput* pInput : m_Inputs) {
        pInput->DisposeQueue();
        pInput->ResetPacing();
    }
    for (CEngineInput* pInput : m_Retired) pInput->ResetPacing();  // still listed until the next refresh
    m_nWakeMarks = 0;
    m_tLastMinimum = 0;
    m_bCachedMinimumValid = false;
    m_tLastDelivered.store(0);
    ++m_nEndedRuns;
}

void CMuxEngine::EndFlush(CEngineInput* pInput) {
    CheckLockHeld(&m_csReceive, "CMuxEngine::EndFlush");
    pInput->DisposeQueue();
    m_pOutput->DeliverEndFlush();
    pInput->SetEndOfStream(false);
    m_bCachedMinimumValid = false;  // it counts for the minimum again
}

void CMuxEngine::SetEndOfStream(CEngineInput* pInput) {
    CheckLockHeld(&m_csReceive, "CMuxEngine::SetEndOfStream");
    pInput->SetEndOfStream(true);
    m_bCachedMinimumValid = false;  // worked out again without it
}

TrackInfo* CMuxEngine::CopyTrack(LONG streamId) {
    CTrackRegistry tracks;
    m_pOutput->CopyTracks(&tracks);
    return TrackInfo::Clone(tracks.Find(streamId));
}

namespace {

void SetOrRemove(CTrackRegistry* pTracks, LONG streamId, const TrackInfo* pTrack) {
    if (pTrack)
        pTracks->SetTrack(*pTrack);
    else
        pTracks->RemoveTrack(streamId);
}

}  // namespace

// The registry as it stands describes every input whose queue holds no type
// change; an input whose queue holds one is described as its packets ahead of
// that change were framed, and the sender by the description it was framed with.
HRESULT CMuxEngine::BuildOutputType(CEngineInput* pSender, const TrackInfo* pTrack, COutputMediaType* pType) {
    CTrackRegistry tracks;
    m_pOutput->CopyTracks(&tracks);
    if (pSender) {
        CAutoLock lock(m_pFilterLock);
        for (CEngineInput* pInput : m_Inputs) {
            if (pInput == pSender || !pInput->IsConnected() || !pInput->HasQueuedChange()) continue;
            SetOrRemove(&tracks, pInput->Source()->Framing().streamId, pInput->DepartTrack());
        }
        SetOrRemove(&tracks, pSender->Source()->Framing().streamId, pTrack);
    }
    return pType->Build(tracks);
}

void CMuxEngine::CountPacked(REFERENCE_TIME tStart, size_t cbPayload) {
    m_Statistics.AddSample(static_cast<LONGLONG>(cbPayload) * 8);
    m_Statistics.NotifySamplePacked(tStart, static_cast<LONG>(cbPayload));
}
