// The output pin: its one media type, the buffer it negotiates (one of 4,000,000
// bytes with the downstream pin's alignment and prefix, the pin's own allocator
// when the downstream one grants less), reconnection through the graph, and the
// input-only IPin calls it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakedownstream.h"
#include "reconnectgraph.h"
#include "muxfixture.h"
#include "tesselmux/muxguids.h"

namespace {

// With cbFormat 0 no format block is set at all. Otherwise the block is filler whose content
// matches no structure, so a test that accepts such a type shows that only the identifiers were
// judged. SetFormat copies the bytes, so the local vector may go.
CMediaType TypeOf(REFGUID major, REFGUID sub, REFGUID format, ULONG cbFormat) {
    CMediaType mt(&major);
    mt.SetSubtype(&sub);
    mt.SetFormatType(&format);
    if (cbFormat) {
        std::vector<BYTE> junk(cbFormat, 0xEE);  // never read
        mt.SetFormat(junk.data(), cbFormat);
    }
    return mt;
}

class OutputPin : public MuxFixture {
protected:
    void SetUp() override {
        MuxFixture::SetUp();
        m_pSink = new CSinkFilter();
        static_cast<IBaseFilter*>(m_pSink)->AddRef();
    }
    // Both ends are disconnected because each pin holds its peer, and the sink's count can reach
    // zero only when neither does. The graph pointer is cleared before the base class disconnects
    // the feeds, as a test's graph is a local that is gone by now. The base class comes last
    // because it releases the filter that m_pMux points to.
    void TearDown() override {
        m_pMux->OutputPin()->Disconnect();
        m_pSink->InputPin()->Disconnect();
        m_pMux->JoinFilterGraph(nullptr, nullptr);
        EXPECT_EQ(static_cast<IBaseFilter*>(m_pSink)->Release(), 0u);
        MuxFixture::TearDown();
    }
    HRESULT ConnectOutput() {
        // A null media type leaves the choice of type to the two pins, as when a graph connects
        // them without a preference.
        return m_pMux->OutputPin()->Connect(static_cast<IPin*>(m_pSink->InputPin()), nullptr);
    }
    CMpeg4MuxOutputPin* Out() { return m_pMux->OutputPin(); }

    CGrantAllocator m_Allocator;  // outlives the sink, which may hold it
    CSinkFilter* m_pSink = nullptr;
};

TEST_F(OutputPin, AcceptsOnlyTheMultiplexedStreamType) {
    const struct {
        const char* name;
        CMediaType type;
        HRESULT hr;
    } cases[] = {
        {"right identifiers, empty format block",
         TypeOf(MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream, FORMAT_Mpeg4MuxTrackTable, 0), S_OK},
        {"right identifiers, a block that is not a table",
         TypeOf(MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream, FORMAT_Mpeg4MuxTrackTable, 7), S_OK},
        {"wave format type", TypeOf(MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream, FORMAT_WaveFormatEx, 18),
         VFW_E_TYPE_NOT_ACCEPTED},
        {"no format type", TypeOf(MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream, GUID_NULL, 0),
         VFW_E_TYPE_NOT_ACCEPTED},
        {"audio major type", TypeOf(MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxStream, FORMAT_Mpeg4MuxTrackTable, 0),
         VFW_E_TYPE_NOT_ACCEPTED},
        {"other subtype", TypeOf(MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxAudio1, FORMAT_Mpeg4MuxTrackTable, 0),
         VFW_E_TYPE_NOT_ACCEPTED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Out()->CheckMediaType(&c.type), c.hr) << c.name;
        // QueryAccept reports the same verdict in another form: the error from CheckMediaType
        // becomes S_FALSE, which is a success code, so callers have to compare with S_OK.
        EXPECT_EQ(Out()->QueryAccept(&c.type), c.hr == S_OK ? S_OK : S_FALSE) << c.name;
    }
}

TEST_F(OutputPin, OffersOneTypeWithTheTrackTable) {
    CMediaType mt;
    EXPECT_EQ(Out()->GetMediaType(-1, &mt), E_INVALIDARG);
    ASSERT_EQ(Out()->GetMediaType(0, &mt), S_OK);
    EXPECT_TRUE(IsEqualGUID(mt.majortype, MEDIATYPE_Stream));
    EXPECT_TRUE(IsEqualGUID(mt.subtype, MEDIASUBTYPE_Mpeg4MuxStream));
    EXPECT_TRUE(IsEqualGUID(mt.formattype, FORMAT_Mpeg4MuxTrackTable));
    ASSERT_EQ(mt.cbFormat, 1u);
    EXPECT_EQ(mt.pbFormat[0], 0);  // track count: none connected
    CMediaType untouched = TypeOf(MEDIATYPE_Audio, MEDIASUBTYPE_Mpeg4MuxAudio1, FORMAT_WaveFormatEx, 0);
    // Position 1 is past the single type. VFW_S_NO_MORE_ITEMS is a success code too, so a caller
    // that tested only for failure would go on to use a type that was never filled in; the check
    // below shows that it keeps its old content.
    EXPECT_EQ(Out()->GetMediaType(1, &untouched), VFW_S_NO_MORE_ITEMS);
    EXPECT_TRUE(IsEqualGUID(untouched.majortype, MEDIATYPE_Audio));
    EXPECT_TRUE(mt.bFixedSizeSamples);
    EXPECT_EQ(mt.lSampleSize, 1u);
    EXPECT_FALSE(mt.bTemporalCompression);
    // A connected input shows in the table.
    ASSERT_EQ(ConnectFeed(0), S_OK);
    // The same variable is filled again: the table is built from the tracks at the time of the
    // call, so the earlier one-byte block gives way to one with an entry.
    ASSERT_EQ(Out()->GetMediaType(0, &mt), S_OK);
    // One count byte and one entry of 18 bytes (1 + 1 + 4 + 4 + 4 + 4) make 19 in all. The numbers
    // are little-endian and unpadded: 8000 is 0x1F40, stored as 40 1F 00 00.
    const std::vector<BYTE> table = {
        0x01,                    // entry count
        0x01,                    // streamId: Input1
        0x01,                    // streamType: MUXSTREAM_AUDIO_1
        0x40, 0x1F, 0x00, 0x00,  // rate: 8000 Hz
        0x00, 0x00, 0x00, 0x00,  // width: audio
        0x00, 0x00, 0x00, 0x00,  // height: audio
        0x00, 0x00, 0x00, 0x00,  // configSize: no configuration bytes
    };
    EXPECT_EQ(std::vector<BYTE>(mt.pbFormat, mt.pbFormat + mt.cbFormat), table);
}

TEST_F(OutputPin, DecideBufferSizeAsksForOneLargeBuffer) {
    const struct {
        const char* name;
        ALLOCATOR_PROPERTIES grant;
        HRESULT hrSet;
        HRESULT hr;
    } cases[] = {
        {"exactly as asked", {1, 4000000, 16, 8}, S_OK, S_OK},
        {"two larger buffers", {2, 5000000, 16, 8}, S_OK, S_OK},
        {"one byte short", {1, 3999999, 16, 8}, S_OK, E_FAIL},
        {"no buffer", {0, 4000000, 16, 8}, S_OK, E_FAIL},
        {"allocator refuses", {1, 4000000, 16, 8}, E_OUTOFMEMORY, E_OUTOFMEMORY},
    };
    // An error from SetProperties is passed back unchanged. After a success the grant itself is
    // judged: at least one buffer of at least 4,000,000 bytes, so 3,999,999 gives E_FAIL although
    // the allocator agreed. Each case has its own allocator, which keeps its request list at one
    // entry.
    for (const auto& c : cases) {
        CGrantAllocator allocator;
        allocator.m_Grant = c.grant;
        allocator.m_hrSet = c.hrSet;
        // Count and size come in as zero and are filled in by the pin, while alignment and prefix
        // have to reach the allocator as they are.
        ALLOCATOR_PROPERTIES request = {0, 0, 16, 8};  // as the peer asked: alignment 16, prefix 8
        EXPECT_EQ(Out()->DecideBufferSize(&allocator, &request), c.hr) << c.name;
        ASSERT_EQ(allocator.m_Requests.size(), 1u) << c.name;
        const ALLOCATOR_PROPERTIES& asked = allocator.m_Requests[0];
        EXPECT_EQ(asked.cBuffers, 1) << c.name;
        EXPECT_EQ(asked.cbBuffer, 4000000) << c.name;
        EXPECT_EQ(asked.cbAlign, 16) << c.name;
        EXPECT_EQ(asked.cbPrefix, 8) << c.name;
    }
}

TEST_F(OutputPin, DecideBufferSizeTakesALargerRequestOfThePeer) {
    const struct {
        LONG cbAsked;  // the peer's requirement
        LONG cbGrant;
        LONG cbExpected;
        HRESULT hr;
    } cases[] = {
        {12000000, 12000000, 12000000, S_OK},
        {12000000, 11999999, 12000000, E_FAIL},  // the peer's larger packets would not fit
        {1000, 4000000, 4000000, S_OK},          // a smaller request keeps the default
    };
    // The size asked for is the larger of 4,000,000 and the peer's figure: 12,000,000 stays, 1,000
    // is raised to 4,000,000. The grant is measured against that result and not against the
    // default, so 11,999,999 fails although it is far above 4,000,000.
    for (const auto& c : cases) {
        CGrantAllocator allocator;
        allocator.m_Grant = {1, c.cbGrant, 1, 0};
        ALLOCATOR_PROPERTIES request = {1, c.cbAsked, 1, 0};
        EXPECT_EQ(Out()->DecideBufferSize(&allocator, &request), c.hr) << c.cbAsked;
        ASSERT_EQ(allocator.m_Requests.size(), 1u);
        EXPECT_EQ(allocator.m_Requests[0].cbBuffer, c.cbExpected) << c.cbAsked;
    }
}

TEST_F(OutputPin, TakesThePeersAllocatorWithItsAlignmentAndPrefix) {
    // The fields are buffer count, buffer size, alignment and prefix. An alignment of zero is not
    // usable for an allocator, so the pin has to turn it into 1 before asking.
    m_pSink->m_Requirements = {0, 0, 0, 16};  // no alignment asked, a prefix of 16
    m_pSink->m_pOffered = &m_Allocator;
    ASSERT_EQ(ConnectOutput(), S_OK);
    ASSERT_EQ(m_Allocator.m_Requests.size(), 1u);
    EXPECT_EQ(m_Allocator.m_Requests[0].cbAlign, 1);  // none asked: 1
    EXPECT_EQ(m_Allocator.m_Requests[0].cbPrefix, 16);
    // A single notification means that the peer was told once, of the allocator finally agreed on.
    ASSERT_EQ(m_pSink->m_Notified.size(), 1u);
    EXPECT_EQ(m_pSink->m_Notified[0], static_cast<IMemAllocator*>(&m_Allocator));
    EXPECT_EQ(Out()->Allocator(), static_cast<IMemAllocator*>(&m_Allocator));
}

TEST_F(OutputPin, PeersAllocatorGrantingLargerBuffersIsTaken) {
    m_Allocator.m_Grant = {2, 5000000, 1, 0};
    m_pSink->m_pOffered = &m_Allocator;
    ASSERT_EQ(ConnectOutput(), S_OK);
    EXPECT_EQ(Out()->Allocator(), static_cast<IMemAllocator*>(&m_Allocator));
    // The size that the pin keeps is the one granted, not the 4,000,000 it asked for.
    EXPECT_EQ(Out()->BufferSize(), 5000000);
}

TEST_F(OutputPin, PeersAllocatorGrantingTooLittleIsReplaced) {
    // One byte below the minimum makes DecideBufferSize fail for this allocator, which sends the
    // connection on to the pin's own one instead of ending it.
    m_Allocator.m_Grant = {1, 3999999, 1, 0};
    m_pSink->m_pOffered = &m_Allocator;
    ASSERT_EQ(ConnectOutput(), S_OK);
    // The pin's own memory allocator was offered instead, and only that one.
    ASSERT_EQ(m_pSink->m_Notified.size(), 1u);
    IMemAllocator* pOwn = m_pSink->m_Notified[0];
    EXPECT_NE(pOwn, static_cast<IMemAllocator*>(&m_Allocator));
    EXPECT_EQ(Out()->Allocator(), pOwn);
    ALLOCATOR_PROPERTIES props = {};
    ASSERT_EQ(pOwn->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cBuffers, 1);
    // The size is only bounded from below, since an allocator may grant more than it was asked
    // for.
    EXPECT_GE(props.cbBuffer, 4000000);
    EXPECT_EQ(m_Allocator.m_cRef, 1);  // the refused allocator was let go
}

TEST_F(OutputPin, ReconnectOutputThroughAGraphWithoutFilterGraph2) {
    CReconnectGraph graph;
    ASSERT_EQ(m_pMux->JoinFilterGraph(&graph, L"mux"), S_OK);
    // The peer is looked at first: without one there is nothing to reconnect, which counts as
    // success. The last line of this test has a peer but no graph, and that is a failure.
    EXPECT_EQ(m_pMux->ReconnectOutput(), S_OK);  // no peer: nothing asked
    EXPECT_TRUE(graph.m_Reconnected.empty());

    ASSERT_EQ(ConnectOutput(), S_OK);
    graph.m_hrReconnect = VFW_E_NOT_STOPPED;  // the graph's answer is passed back
    EXPECT_EQ(m_pMux->ReconnectOutput(), VFW_E_NOT_STOPPED);
    ASSERT_EQ(graph.m_Reconnected.size(), 1u);
    EXPECT_EQ(graph.m_Reconnected[0], static_cast<IPin*>(Out()));
    // The pin looked for the newer graph interface and, as this graph does not offer it, fell back
    // to the plain Reconnect recorded above.
    EXPECT_TRUE(std::find_if(graph.m_Asked.begin(), graph.m_Asked.end(), [](const GUID& g) {
                    return IsEqualGUID(g, IID_IFilterGraph2);
                }) != graph.m_Asked.end());

    // A completed input connection asks for it, and its answer is not reported.
    ASSERT_EQ(ConnectFeed(0), S_OK);
    // The graph is still set to answer VFW_E_NOT_STOPPED here, yet the input's connection returned
    // S_OK.
    ASSERT_EQ(graph.m_Reconnected.size(), 2u);
    EXPECT_EQ(graph.m_Reconnected[1], static_cast<IPin*>(Out()));
    // A disconnection does not.
    ASSERT_EQ(DisconnectInput(0), S_OK);
    EXPECT_EQ(graph.m_Reconnected.size(), 2u);
    EXPECT_EQ(graph.m_cRef, 1);  // no reference kept

    // The filter leaves the graph while the local object still exists, and the sink stays
    // connected for the check that follows.
    ASSERT_EQ(m_pMux->JoinFilterGraph(nullptr, nullptr), S_OK);
    EXPECT_EQ(m_pMux->ReconnectOutput(), E_FAIL);  // a peer, but no graph
}

TEST_F(OutputPin, RefusesInputCallsAndNeedsAPeerToDeliver) {
    EXPECT_EQ(Out()->EndOfStream(), E_UNEXPECTED);
    EXPECT_EQ(Out()->BeginFlush(), E_UNEXPECTED);
    EXPECT_EQ(Out()->EndFlush(), E_UNEXPECTED);
    IPin* apPins[1] = {};
    ULONG nPins = 1;
    EXPECT_EQ(Out()->QueryInternalConnections(apPins, &nPins), E_NOTIMPL);
    // The engine delivers with its receive lock held.
    CAutoLock receiveLock(m_pMux->ReceiveLock());
    EXPECT_EQ(Out()->DeliverEndOfStream(), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(Out()->DeliverEndFlush(), VFW_E_NOT_CONNECTED);
    // The dummy value shows that the failing call sets the pointer to null, so a caller never
    // releases something it was not given. With no connection made, there is no allocator to take
    // a buffer from.
    IMediaSample* pSample = reinterpret_cast<IMediaSample*>(1);
    EXPECT_EQ(Out()->GetDeliveryBuffer(&pSample, nullptr, nullptr, 0), E_NOINTERFACE);
    EXPECT_EQ(pSample, nullptr);
    // Another output pin is refused as a peer.
    EXPECT_EQ(Out()->Connect(static_cast<IPin*>(m_pMux->OutputPin()), nullptr), VFW_E_INVALID_DIRECTION);
}

}  // namespace
