// CFileSource: the filter, its files and the streaming thread that reads them.
#include "source/filesource.h"

#include "libav/holders.h"
#include "platform/hresulttext.h"

// The source's class id, private to the applications that make it (never registered):
// {8E0B4C61-2D7A-4C1F-A5B3-7F14D2C90A01}
static constexpr GUID CLSID_TesselmuxFileSource = {0x8e0b4c61, 0x2d7a, 0x4c1f,
                                                 {0xa5, 0xb3, 0x7f, 0x14, 0xd2, 0xc9, 0x0a, 0x01}};

namespace {

std::vector<FileSourceInput> OneInput(std::unique_ptr<CMediaFile> pFile, const std::vector<FileSourceStream>& streams) {
    std::vector<FileSourceInput> inputs(1);
    inputs[0].pFile = std::move(pFile);
    inputs[0].streams = streams;
    return inputs;
}

// "Stream N" for the pins of a filter with one file, "Stream F:N" with several.
std::wstring PinPrefix(size_t nFiles, size_t nFile) {
    // The file number counts from 0, so the second of two files gives "Stream 1:".
    return nFiles == 1 ? std::wstring(L"Stream ") : L"Stream " + std::to_wstring(nFile) + L":";
}

}  // namespace

// The gate id comes from the member m_pGate, since the parameter has been moved from by then.
CFileSource::CFileSource(std::vector<FileSourceInput> inputs, std::shared_ptr<CLeadGate> pGate)
    : CSourceFilter(L"CFileSource", nullptr, CLSID_TesselmuxFileSource),
      m_pGate(std::move(pGate)),
      m_nGateId(m_pGate->Join()) {
    for (size_t n = 0; n < inputs.size(); ++n)
        m_Files.push_back(std::make_unique<CSourceFile>(this, &m_csFilter, std::move(inputs[n].pFile),
                                                        inputs[n].streams, PinPrefix(inputs.size(), n)));
}

CFileSource::CFileSource(std::unique_ptr<CMediaFile> pFile, const std::vector<FileSourceStream>& streams,
                         std::shared_ptr<CLeadGate> pGate)
    : CFileSource(OneInput(std::move(pFile), streams), std::move(pGate)) {}

// Both places where the thread can be waiting, the gate and m_Running, are released before
// EndStreaming, while the members the thread uses still exist.
CFileSource::~CFileSource() {
    m_pGate->Cancel(m_nGateId);
    m_Running.Set();  // a thread waiting for the run goes on to see the stop
    EndStreaming();
}

int CFileSource::GetPinCount() {
    int nPins = 0;
    for (const auto& pFile : m_Files) nPins += pFile->PinCount();
    return nPins;
}

CBasePin* CFileSource::GetPin(int n) { return OutputPin(n); }

CFileSourcePin* CFileSource::OutputPin(int n) const {
    if (n < 0) return nullptr;
    for (const auto& pFile : m_Files) {
        if (n < pFile->PinCount()) return pFile->Pin(n);
        // n becomes an index into the next file: with files of 2 and 3 pins, n = 3 turns into pin
        // 1 of the second file.
        n -= pFile->PinCount();
    }
    return nullptr;
}

// The waits are released before the base stop, or a thread blocked in the gate or before the run
// could not finish. Only afterwards are the event and the gate reset; an event left set would let
// the next run's thread deliver while still paused.
STDMETHODIMP CFileSource::Stop() {
    m_pGate->Cancel(m_nGateId);
    m_Running.Set();  // a thread waiting for the run goes on to see the stop
    const HRESULT hr = CSourceFilter::Stop();
    m_Running.Reset();
    m_pGate->Reset(m_nGateId);
    return hr;
}

STDMETHODIMP CFileSource::Run(REFERENCE_TIME tStart) {
    const HRESULT hr = CSourceFilter::Run(tStart);
    if (SUCCEEDED(hr)) m_Running.Set();
    return hr;
}

STDMETHODIMP CFileSource::Pause() {
    bool bWasStopped;
    {
        CAutoLock lock(&m_csFilter);
        // Read before the base call changes the state. A pause from running must not leave the
        // gate, as the thread is still delivering.
        bWasStopped = m_State == State_Stopped;
    }
    const HRESULT hr = CSourceFilter::Pause();
    if (SUCCEEDED(hr) && bWasStopped && !HasConnectedOutput()) m_pGate->Leave(m_nGateId);
    return hr;
}

bool CFileSource::HasConnectedOutput() {
    for (const auto& pFile : m_Files) {
        if (pFile->HasConnectedOutput()) return true;
    }
    return false;
}

void CFileSource::OnStreamStart() {
    for (const auto& pFile : m_Files) pFile->Restart();
    // StreamError may be called from another thread, so the text is cleared under its lock.
    CAutoLock error(&m_csError);
    m_strError.clear();
}

std::string CFileSource::StreamError() const {
    CAutoLock lock(&m_csError);
    return m_strError;
}

long CFileSource::DeliveredCount() const {
    long nDelivered = 0;
    for (const auto& pFile : m_Files) nDelivered += pFile->DeliveredCount();
    return nDelivered;
}

void CFileSource::Stream() {
    m_Running.Wait(INFINITE);
    if (Begin()) DeliverAll();
    // Reached on every way out (end, failure or stop), so that the other sources do not go on
    // waiting for this one.
    m_pGate->Leave(m_nGateId);
}

bool CFileSource::Begin() {
    for (const auto& pFile : m_Files) {
        std::string error;
        if (!pFile->Begin(&error)) {
            Fail(error);
            return false;
        }
    }
    return true;
}

// One packet serves all reads of the run. Each round picks a file, waits for the sample's turn in
// the gate and delivers it; the stop is looked at between samples.
bool CFileSource::DeliverAll() {
    const AVPacketHolder pPacket = NewPacket();
    if (!pPacket) {
        Fail("out of memory");
        return false;
    }
    while (!StopRequested()) {
        bool bFailed = false;
        CSourceFile* pFile = ChooseNext(pPacket.get(), &bFailed);
        if (!pFile) return !bFailed;
        const NextSample& next = pFile->Next();
        // A sample marked bAtOnce skips the gate, and a wait that gives false ends delivery
        // without an error.
        if (!next.bAtOnce && !m_pGate->WaitTurn(m_nGateId, next.pPin->NextStart())) return false;
        if (!Deliver(pFile)) return false;
    }
    return false;
}

// Picks the earliest start time among the files' next samples: with starts of 400000 and 200000
// the second file goes first. On a tie the earlier file in the list wins, as the comparison is
// strict.
CSourceFile* CFileSource::ChooseNext(AVPacket* pPacket, bool* pbFailed) {
    CSourceFile* pChosen = nullptr;
    for (const auto& pFile : m_Files) {
        std::string error;
        if (!pFile->PrepareNext(pPacket, StopFlag(), &error)) {
            Fail(error);
            *pbFailed = true;
            return nullptr;
        }
        const NextSample& next = pFile->Next();
        // A file without a next pin has nothing more to send and takes no part in the choice.
        if (!next.pPin) continue;
        // Returned without preparing the files after it; they are prepared in a later round.
        if (next.bAtOnce) return pFile.get();
        if (!pChosen || next.pPin->NextStart() < pChosen->Next().pPin->NextStart()) pChosen = pFile.get();
    }
    return pChosen;
}

bool CFileSource::Deliver(CSourceFile* pFile) {
    CFileSourcePin* pPin = pFile->Next().pPin;
    std::string error;
    // Taken before delivery: the pin counts only samples accepted with S_OK, so after 41 of them a
    // refusal names packet 42.
    const long nPacket = pPin->DeliveredCount() + 1;
    const HRESULT hr = pFile->DeliverNext(&error);
    const std::string& path = pFile->File().Path();
    // A text from the pin says more than the result code, so it is used first.
    if (!error.empty()) Fail(path + ": " + error);
    // S_FALSE: the multiplexer takes no more data (stopping or flushing). A
    // failure while the graph runs is a refusal that ends the run.
    else if (FAILED(hr) && !StopRequested())
        Fail("the multiplexer refused packet " + std::to_string(nPacket) + " of " + path + " stream " +
             std::to_string(pPin->StreamIndex()) + ": " + HResultText(hr));
    return hr == S_OK;
}

void CFileSource::Fail(const std::string& message) {
    {
        CAutoLock lock(&m_csError);
        // The first failure is kept, as later ones often follow from it. The lock is released
        // before the event is sent.
        if (m_strError.empty()) m_strError = message;
    }
    NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
}
