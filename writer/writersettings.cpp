// The MP4 File Writer's IMp4WriterSettings and IPersistStream.
#include <vector>

#include "writer/mp4filewriter.h"
#include "writer/writerguids.h"

// ---- IMp4WriterSettings -----------------------------------------------------------------

STDMETHODIMP CMp4FileWriter::SetStopAction(DWORD action) {
    if (action != MP4_STOP_KEEP && action != MP4_STOP_DISCARD) return E_INVALIDARG;
    // One lock covers the sink, the setting and the dirty mark, so a concurrent Save or Load
    // cannot come between them.
    CAutoLock lock(&m_csSettings);
    // Any state: the sink reads it when the stop comes.
    m_Sink.SetDiscardOnStop(action == MP4_STOP_DISCARD);
    m_Settings.stopAction = action;
    m_bDirty = true;
    return S_OK;
}

STDMETHODIMP CMp4FileWriter::GetStopAction(DWORD* pAction) {
    if (!pAction) return E_POINTER;
    *pAction = Settings().stopAction;
    return S_OK;
}

STDMETHODIMP CMp4FileWriter::SetFragmentDuration(REFERENCE_TIME tFragment) {
    // Zero means no fragments, so it is accepted even with fast start on.
    if (tFragment < 0) return E_INVALIDARG;
    // A recording in fragments keeps its index after the media data: no fast start.
    if (tFragment > 0 && Settings().bFastStart) return E_INVALIDARG;
    return ChangeWhileStopped([&](Mp4WriterState& s) { s.tFragment = tFragment; });
}

STDMETHODIMP CMp4FileWriter::GetFragmentDuration(REFERENCE_TIME* ptFragment) {
    if (!ptFragment) return E_POINTER;
    *ptFragment = Settings().tFragment;
    return S_OK;
}

STDMETHODIMP CMp4FileWriter::SetFastStart(BOOL bFastStart) {
    // The counterpart of the test in SetFragmentDuration: with a duration of 20000000 (2 seconds)
    // set, TRUE is refused until the duration is back to 0, while FALSE passes.
    if (bFastStart && Settings().tFragment > 0) return E_INVALIDARG;
    // Any nonzero BOOL, such as -1, is stored as true.
    return ChangeWhileStopped([&](Mp4WriterState& s) { s.bFastStart = bFastStart != FALSE; });
}

STDMETHODIMP CMp4FileWriter::GetFastStart(BOOL* pbFastStart) {
    if (!pbFastStart) return E_POINTER;
    *pbFastStart = Settings().bFastStart ? TRUE : FALSE;
    return S_OK;
}

STDMETHODIMP CMp4FileWriter::SetCompositionOffsetsInMediaTimes(BOOL bOffsets) {
    return ChangeWhileStopped([&](Mp4WriterState& s) { s.bOffsetsInMediaTimes = bOffsets != FALSE; });
}

STDMETHODIMP CMp4FileWriter::GetCompositionOffsetsInMediaTimes(BOOL* pbOffsets) {
    if (!pbOffsets) return E_POINTER;
    *pbOffsets = Settings().bOffsetsInMediaTimes ? TRUE : FALSE;
    return S_OK;
}

// ---- IPersistStream ---------------------------------------------------------------------

namespace {

// Reads exactly cb bytes: the stream's failure, or STG_E_READFAULT when it ends first.
HRESULT ReadExactly(IStream* pStm, BYTE* pData, ULONG cb) {
    ULONG cbRead = 0;
    const HRESULT hr = pStm->Read(pData, cb, &cbRead);
    // A stream may report success for a short read, so the count is compared as well.
    if (FAILED(hr)) return hr;
    return cbRead == cb ? S_OK : STG_E_READFAULT;
}

}  // namespace

// The base class is named because an unqualified call would recurse.
STDMETHODIMP CMp4FileWriter::GetClassID(CLSID* pClsID) { return CMuxRenderer::GetClassID(pClsID); }

STDMETHODIMP CMp4FileWriter::IsDirty() {
    CAutoLock lock(&m_csSettings);
    // Both answers are success codes, so a caller must compare with S_OK rather than use
    // SUCCEEDED.
    return m_bDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CMp4FileWriter::Load(IStream* pStm) {
    if (!pStm) return E_POINTER;
    if (!IsStopped()) return VFW_E_WRONG_STATE;
    // Read in two steps, since the size is known only from the head: a 10-byte name makes 46
    // bytes, so the second read takes 10 and leaves the stream just after this state.
    std::vector<BYTE> bytes(kWriterStateHeadSize);
    HRESULT hr = ReadExactly(pStm, bytes.data(), static_cast<ULONG>(bytes.size()));
    if (FAILED(hr)) return hr;
    const size_t cb = WriterStateSize(bytes.data());
    // WriterStateSize also limits the name, so the resize below cannot exceed 36 + 131072 bytes.
    if (cb == 0) return VFW_E_INVALID_FILE_FORMAT;
    bytes.resize(cb);
    hr = ReadExactly(pStm, bytes.data() + kWriterStateHeadSize, static_cast<ULONG>(cb - kWriterStateHeadSize));
    if (FAILED(hr)) return hr;
    // Parsed into a local before the lock is taken; a failure up to here leaves the current
    // settings in force.
    Mp4WriterState loaded;
    hr = ParseWriterState(bytes, &loaded);
    if (FAILED(hr)) return hr;
    CAutoLock lock(&m_csSettings);
    m_Settings = loaded;
    // The sink is told separately, as in SetStopAction, because it acts on its own flag when the
    // stop comes.
    m_Sink.SetDiscardOnStop(loaded.stopAction == MP4_STOP_DISCARD);
    m_bDirty = false;
    return S_OK;
}

STDMETHODIMP CMp4FileWriter::Save(IStream* pStm, BOOL fClearDirty) {
    if (!pStm) return E_POINTER;
    CAutoLock lock(&m_csSettings);
    // The lock is held through the write, so clearing m_bDirty cannot hide a change made meanwhile
    // under the same lock.
    const std::vector<BYTE> bytes = SaveWriterState(m_Settings);
    ULONG cbWritten = 0;
    const HRESULT hr = pStm->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &cbWritten);
    if (FAILED(hr)) return hr;
    // A short write counts as a failure even if the stream reported success, and the state stays
    // dirty.
    if (cbWritten != bytes.size()) return STG_E_MEDIUMFULL;
    if (fClearDirty) m_bDirty = false;
    return S_OK;
}

STDMETHODIMP CMp4FileWriter::GetSizeMax(ULARGE_INTEGER* pcbSize) {
    if (!pcbSize) return E_POINTER;
    // The exact size for the present name, so a longer name set later needs more.
    pcbSize->QuadPart = SaveWriterState(Settings()).size();
    return S_OK;
}
