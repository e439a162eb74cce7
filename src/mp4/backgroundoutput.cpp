// CBackgroundOutput: the muxer's buffer handed in blocks to a writer thread.
#include "mp4/backgroundoutput.h"

#include <algorithm>
#include <cstring>

namespace {

// The muxer's buffer and each block: 64 KiB, small enough to stay in the cache
// between the muxer's writing and the file's; 32 blocks (2 MiB) let the writer fall behind
// for a while without holding the muxer up.
const int kBlockSize = 64 * 1024;
const size_t kBlockCount = 32;
// The writer, once idle, is woken when this many blocks wait (or when the muxer
// waits for the file); the muxer, once out of blocks, when this many are free
// again (or the writer is idle): each wakes once per stretch, not per block.
const size_t kWakeCount = 8;

}  // namespace

CBackgroundOutput::Block::Block(size_t cbCapacity)
    : pData(static_cast<uint8_t*>(av_malloc(cbCapacity))), cbCapacity(pData ? cbCapacity : 0) {}

CBackgroundOutput::~CBackgroundOutput() { Abandon(); }

void CBackgroundOutput::Abandon() {
    StopWriter();
    FreeContexts();
}

int CBackgroundOutput::Open(const std::string& path) {
    if (m_pOuter || m_pFile) return AVERROR(EINVAL);
    // Direct: the blocks go to the file as they are, without a second copy.
    int result = avio_open(&m_pFile, path.c_str(), AVIO_FLAG_WRITE | AVIO_FLAG_DIRECT);
    if (result < 0) return result;
    uint8_t* pBuffer = static_cast<uint8_t*>(av_malloc(kBlockSize));
    if (pBuffer) m_pOuter = avio_alloc_context(pBuffer, kBlockSize, 1, this, nullptr, WritePacket, Seek);
    if (m_pOuter) {
        // libavformat asks for a flush after every packet; a flush of less than a
        // block is put off (as the file protocol does it), so each block is full.
        m_pOuter->min_packet_size = kBlockSize;
    } else {
        av_free(pBuffer);
        FreeContexts();
        return AVERROR(ENOMEM);
    }
    for (size_t n = 0; n < kBlockCount; ++n) {
        m_Blocks.push_back(std::make_unique<Block>(kBlockSize));
        if (!m_Blocks.back()->pData) {
            FreeContexts();
            return AVERROR(ENOMEM);
        }
        m_Free.push_back(m_Blocks.back().get());
    }
    if (!m_Writer.Start(WriterMain, this)) {
        FreeContexts();
        return AVERROR(EAGAIN);
    }
    return 0;
}

int CBackgroundOutput::Finish() {
    if (!m_pOuter) return AVERROR(EINVAL);
    avio_flush(m_pOuter);
    int result = m_pOuter->error;
    const int queued = WaitIdle();
    if (result >= 0) result = queued;
    StopWriter();
    const int closed = avio_closep(&m_pFile);
    if (result >= 0) result = closed;
    FreeContexts();
    return result < 0 ? result : 0;
}

int CBackgroundOutput::Flush() {
    if (!m_pOuter) return AVERROR(EINVAL);
    const uint64_t cBefore = m_cHandedOn;
    avio_flush(m_pOuter);  // nothing when the buffer is empty
    if (m_pOuter->error < 0) return m_pOuter->error;
    // The writer is woken only for bytes handed on now: waking it for nothing
    // would cost two thread switches per call.
    if (m_cHandedOn != cBefore) m_evQueued.Set();
    CAutoLock lock(&m_csQueue);
    return m_error;
}

int CBackgroundOutput::Sync() {
    const int result = Flush();
    const int queued = WaitIdle();
    return result < 0 ? result : queued;
}

int CBackgroundOutput::WritePacket(void* pOpaque, uint8_t* pBuffer, int cbBuffer) {
    return static_cast<CBackgroundOutput*>(pOpaque)->Write(pBuffer, cbBuffer);
}

int64_t CBackgroundOutput::Seek(void* pOpaque, int64_t offset, int whence) {
    return static_cast<CBackgroundOutput*>(pOpaque)->SeekFile(offset, whence);
}

void CBackgroundOutput::WriterMain(void* pContext) { static_cast<CBackgroundOutput*>(pContext)->WriteQueued(); }

int CBackgroundOutput::Write(const uint8_t* pBuffer, int cbBuffer) {
    if (cbBuffer <= 0) return 0;
    Block* pBlock = nullptr;
    for (;;) {
        {
            CAutoLock lock(&m_csQueue);
            if (m_error < 0) return m_error;
            if (!m_Free.empty()) {
                pBlock = m_Free.back();
                m_Free.pop_back();
                break;
            }
        }
        m_evWritten.Wait(INFINITE);
    }
    const size_t cb = static_cast<size_t>(cbBuffer);
    if (pBuffer == m_pOuter->buffer && m_pOuter->buffer_size == kBlockSize && pBlock->cbCapacity == kBlockSize) {
        // The context's whole buffer goes to the writer, and the block's memory
        // becomes the buffer: after this call libavformat starts again at
        // AVIOContext::buffer, up to buf_end (for a write context it keeps buf_end).
        uint8_t* pFresh = pBlock->pData;
        pBlock->pData = m_pOuter->buffer;
        m_pOuter->buffer = pFresh;
        m_pOuter->buf_end = pFresh + kBlockSize;
    } else {
        if (pBlock->cbCapacity < cb) {
            uint8_t* pLarger = static_cast<uint8_t*>(av_malloc(cb));
            if (!pLarger) return AVERROR(ENOMEM);
            av_free(pBlock->pData);
            pBlock->pData = pLarger;
            pBlock->cbCapacity = cb;
        }
        std::memcpy(pBlock->pData, pBuffer, cb);
    }
    pBlock->cb = cb;
    ++m_cHandedOn;
    bool bWake;
    {
        CAutoLock lock(&m_csQueue);
        m_Queued.push_back(pBlock);
        bWake = m_Queued.size() == kWakeCount;
    }
    if (bWake) m_evQueued.Set();
    return cbBuffer;
}

int64_t CBackgroundOutput::SeekFile(int64_t offset, int whence) {
    const int result = WaitIdle();
    if (result < 0) return result;
    // The writer is idle and only this thread queues: the file is this thread's.
    if (whence & AVSEEK_SIZE) return avio_size(m_pFile);
    return avio_seek(m_pFile, offset, whence & ~AVSEEK_FORCE);
}

void CBackgroundOutput::WriteQueued() {
    for (;;) {
        Block* pBlock = nullptr;
        bool bFailed = false;
        bool bWake = false;
        {
            CAutoLock lock(&m_csQueue);
            if (!m_Queued.empty()) {
                pBlock = m_Queued.front();
                m_Queued.pop_front();
                m_bWriting = true;
                bFailed = m_error < 0;
            } else if (m_bStop) {
                return;
            }
        }
        if (!pBlock) {
            m_evQueued.Wait(INFINITE);
            continue;
        }
        // After a failure the remaining blocks are dropped.
        if (!bFailed) WriteBlock(*pBlock);
        {
            CAutoLock lock(&m_csQueue);
            if (!bFailed && m_pFile->error < 0) m_error = m_pFile->error;
            m_Free.push_back(pBlock);
            m_bWriting = false;
            bWake = m_Free.size() == kWakeCount || m_Queued.empty() || m_error < 0;
        }
        if (bWake) m_evWritten.Set();
    }
}

void CBackgroundOutput::WriteBlock(const Block& block) {
    // A direct write must not exceed what the file protocol takes in one call.
    const size_t cbLargest = m_pFile->max_packet_size > 0 ? static_cast<size_t>(m_pFile->max_packet_size) : block.cb;
    for (size_t cbDone = 0; cbDone < block.cb && m_pFile->error >= 0;) {
        const size_t cb = std::min(cbLargest, block.cb - cbDone);
        avio_write(m_pFile, block.pData + cbDone, static_cast<int>(cb));
        cbDone += cb;
    }
}

int CBackgroundOutput::WaitIdle() {
    m_evQueued.Set();
    for (;;) {
        {
            CAutoLock lock(&m_csQueue);
            if (m_Queued.empty() && !m_bWriting) return m_error;
        }
        m_evWritten.Wait(INFINITE);
    }
}

void CBackgroundOutput::StopWriter() {
    if (!m_Writer.IsRunning()) return;
    {
        CAutoLock lock(&m_csQueue);
        m_bStop = true;
        for (Block* pBlock : m_Queued) m_Free.push_back(pBlock);
        m_Queued.clear();
    }
    m_evQueued.Set();
    m_Writer.Join();
}

void CBackgroundOutput::FreeContexts() {
    if (m_pOuter) {
        av_freep(&m_pOuter->buffer);
        avio_context_free(&m_pOuter);
    }
    if (m_pFile) avio_closep(&m_pFile);
}
