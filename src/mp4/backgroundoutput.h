// CBackgroundOutput: a seekable libavformat output (AVIOContext) whose bytes reach
// the file on a writer thread of its own, so that the streaming thread that runs
// the muxer does not wait for the file system. The muxer's buffer, once full, is
// queued as it is and a free block of the same size becomes the buffer (bytes
// handed on otherwise are copied into a block); when every block is queued the
// muxer waits for one to be written (memory stays bounded). A seek or a size query
// first waits until every queued block is in the file, then goes to the file, so
// the file sees the bytes in the order the muxer wrote them.
//
// Errors: the first failure to write is kept; every later write or seek answers it
// (a negative libav result), which libavformat passes on as its own result.
// Threads: Context() is used on one thread at a time (the muxer's); the writer
// thread touches only the queue (under the object's lock) and the file.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "libav/libav.h"
#include "platform/sync.h"
#include "platform/thread.h"

class CBackgroundOutput {
public:
    CBackgroundOutput() = default;
    // Abandons an output not finished: the writer stops, bytes not yet written are
    // dropped, the file is closed (and left for the caller to remove).
    ~CBackgroundOutput();
    CBackgroundOutput(const CBackgroundOutput&) = delete;
    CBackgroundOutput& operator=(const CBackgroundOutput&) = delete;

    // Creates or truncates path and starts the writer thread. Returns 0 or a
    // negative libav result (the file cannot be created, out of memory, no thread).
    int Open(const std::string& path);
    // The context for the muxer (AVFormatContext::pb); owned by this object, valid
    // from Open until Finish or destruction.
    AVIOContext* Context() const { return m_pOuter; }
    // Flushes the context, waits until every byte is in the file and closes it.
    // Returns 0 or the first failure (writing, flushing or closing).
    int Finish();
    // Hands what the context holds to the writer now (a block not yet full) and
    // wakes the writer at once, without waiting for the file: for fragments, which
    // must reach the file as soon as the muxer has made them. Returns 0 or the kept
    // failure.
    int Flush();
    // Flush, then waits until every byte handed on is in the file: for reading the
    // file back by its name. Returns 0 or the kept failure.
    int Sync();
    // What the destructor does, at once: for a caller that removes the file next.
    void Abandon();

private:
    // Memory from av_malloc, so that it can take the context's buffer's place.
    struct Block {
        explicit Block(size_t cbCapacity);
        ~Block() { av_free(pData); }
        uint8_t* pData;
        size_t cbCapacity;
        size_t cb = 0;
    };

    static int WritePacket(void* pOpaque, uint8_t* pBuffer, int cbBuffer);
    static int64_t Seek(void* pOpaque, int64_t offset, int whence);
    static void WriterMain(void* pContext);
    int Write(const uint8_t* pBuffer, int cbBuffer);
    int64_t SeekFile(int64_t offset, int whence);
    void WriteQueued();
    // On the writer thread: the block into the file; failures are in m_pFile->error.
    void WriteBlock(const Block& block);
    // Waits until no block is queued or being written; returns the kept failure.
    int WaitIdle();
    // Stops and joins the writer thread; blocks still queued are dropped.
    void StopWriter();
    void FreeContexts();

    AVIOContext* m_pOuter = nullptr;  // the muxer's context, its buffer owned
    AVIOContext* m_pFile = nullptr;   // the file, written directly (no buffer of its own)
    std::vector<std::unique_ptr<Block>> m_Blocks;  // every block, owned
    uint64_t m_cHandedOn = 0;  // blocks queued so far; the muxer's thread only

    CCritSec m_csQueue;  // guards the members below
    std::deque<Block*> m_Queued;
    std::vector<Block*> m_Free;
    bool m_bWriting = false;  // the writer holds a block out of both lists
    bool m_bStop = false;
    int m_error = 0;
    CEvent m_evQueued;    // a block was queued, or the writer is to stop
    CEvent m_evWritten;   // a block came back to the free list
    CThread m_Writer;
};
