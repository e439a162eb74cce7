// CMemoryStream: an IStream over bytes in memory, for persistence tests in both
// builds (natively there is no system stream). Read, Write and Seek work; the
// rest answer E_NOTIMPL. Can be told to fail writes past a size, as a full
// medium does. Reference-counted; created with one reference for the creator.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/platform.h"

// Keeps a byte vector and one position that Read, Write and Seek share, so a test can save an
// object's state, rewind and load it back, or inspect the bytes directly. Only the reference count
// is atomic; the bytes and the position have no lock, so calls from several threads need ordering
// by the caller.
class CMemoryStream : public IStream {
public:
    explicit CMemoryStream(std::vector<BYTE> bytes = {}) : m_Bytes(std::move(bytes)) {}
    virtual ~CMemoryStream() = default;

    const std::vector<BYTE>& Bytes() const { return m_Bytes; }
    // Writes that would pass cb bytes fail with STG_E_MEDIUMFULL.
    void SetCapacity(size_t cb) { m_cbCapacity = cb; }
    void Rewind() { m_Position = 0; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // IUnknown and ISequentialStream are bases of IStream, so one pointer answers all three
        // requests.
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_ISequentialStream) ||
            IsEqualGUID(riid, IID_IStream)) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is held in a local because the object, m_cRef included, is gone after the
        // delete.
        const LONG c = --m_cRef;
        if (c == 0) delete this;
        return static_cast<ULONG>(c);
    }

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // A position at or past the end leaves nothing to read; without the test the unsigned
        // subtraction would wrap. With 10 bytes and position 8, a request for 5 copies 2, moves to
        // 10 and returns S_FALSE.
        const size_t cbLeft = m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0;
        const ULONG cbRead = static_cast<ULONG>(std::min<size_t>(cb, cbLeft));
        if (cbRead) std::memcpy(pv, m_Bytes.data() + m_Position, cbRead);
        m_Position += cbRead;
        if (pcbRead) *pcbRead = cbRead;
        return cbRead == cb ? S_OK : S_FALSE;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        // A write is done whole or not at all. With capacity 10 and position 8, 2 bytes fit but 3
        // fail, and the bytes and position stay as they were with a written count of 0.
        if (m_Position + cb > m_cbCapacity) return STG_E_MEDIUMFULL;
        // The vector grows only when the write passes its end, so overwriting the middle keeps the
        // tail. A gap left by seeking past the end is filled with zeros.
        if (m_Bytes.size() < m_Position + cb) m_Bytes.resize(m_Position + cb);
        if (cb) std::memcpy(m_Bytes.data() + m_Position, pv, cb);
        m_Position += cb;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* pNew) override {
        // An origin other than SET or CUR counts from the end: with 10 bytes, a move of -4 gives
        // position 6.
        const LONGLONG base = origin == STREAM_SEEK_SET ? 0
                              : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(m_Position)
                                                          : static_cast<LONGLONG>(m_Bytes.size());
        // Only a target before the start is refused. One past the end is kept, and the vector does
        // not grow until a Write.
        if (base + move.QuadPart < 0) return E_INVALIDARG;
        m_Position = static_cast<size_t>(base + move.QuadPart);
        if (pNew) pNew->QuadPart = m_Position;
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::atomic<LONG> m_cRef{1};
    std::vector<BYTE> m_Bytes;
    size_t m_Position = 0;
    size_t m_cbCapacity = SIZE_MAX;
};
