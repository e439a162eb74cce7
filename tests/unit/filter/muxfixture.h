// The filter tests' common ground: a multiplexer created through its create
// function outside any graph, feed sources connected straight to its inputs, and
// reference counts read through AddRef/Release. The fixture checks at the end
// that every object of the module it saw made is gone again.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "feedsource.h"
#include "filter/mpeg4mux.h"

// The reference count of an object, read with an AddRef and a Release.
ULONG RefCount(IUnknown* pUnk);
ULONG RefCount(CMpeg4MuxInputPin* pPin);

// The audio type the feeds offer: a private audio subtype with a wave format.
const CMediaType& FeedType();

// For tests that make filters of their own: a multiplexer made by its create
// function outside any graph, *ppFilter its IBaseFilter with the caller's one
// reference; null (and a test failure) when it could not be made.
CMpeg4Mux* CreateMux(IBaseFilter** ppFilter);
// A new feed source offering FeedType(), with one reference for the caller, its
// pin connected to pInput through Connect as a graph would; null (and a test
// failure) when it did not connect (the feed is then released).
CFeedSource* ConnectedFeed(IPin* pInput);

class MuxFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // Disconnects and releases every feed, releases the filter, and checks that no
    // object of the module is left alive.
    void TearDown() override;

    // A new feed source (the fixture keeps one reference) offering FeedType().
    CFeedSource* NewFeed();
    // Connects a new feed to input i of the list through the feed pin's Connect,
    // as a graph would: the feed's pin then holds a reference on the input. The
    // Connect result.
    HRESULT ConnectFeed(int i);
    // Connects input i with ReceiveConnection only: the input has its peer, but the
    // peer does not know of it and holds no reference on the input.
    HRESULT ReceiveFeed(int i);
    // Disconnects input i, then its peer (as the graph does); the input's result.
    HRESULT DisconnectInput(int i);

    CMpeg4MuxInputPin* Input(int i) { return m_pMux->GetInputPin(i); }
    IPin* InputPin(int i) { return static_cast<IPin*>(Input(i)); }
    // The filter's count of unconnected inputs, read under the filter lock.
    int FreeInputs() {
        CAutoLock lock(m_pMux->FilterLock());
        return m_pMux->CountFreeInputs();
    }
    // The names of the filter's pins in GetPin order.
    std::vector<std::wstring> PinNames();

    CMpeg4Mux* m_pMux = nullptr;
    IBaseFilter* m_pFilter = nullptr;  // one reference, released in TearDown (unless null)
    std::vector<CFeedSource*> m_Feeds;

private:
    LONG m_cObjectsBefore = 0;
};
