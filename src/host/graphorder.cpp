// Downstream-first ordering of a graph's filters by a depth-first walk.
#include "host/graphorder.h"

#include <algorithm>

#include "host/graphpins.h"

namespace {

// The filter that owns the pin connected to pPin, if pPin is a connected output;
// returned with a reference, or null.
IBaseFilter* DownstreamFilterOf(IPin* pPin) {
    PIN_DIRECTION dir;
    if (FAILED(pPin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT) return nullptr;
    IPin* pPeer = nullptr;
    if (pPin->ConnectedTo(&pPeer) != S_OK || !pPeer) return nullptr;
    PIN_INFO info = {};
    HRESULT hr = pPeer->QueryPinInfo(&info);
    pPeer->Release();
    return SUCCEEDED(hr) ? info.pFilter : nullptr;
}

// The filters directly downstream of pFilter (references released: identities only).
std::vector<IBaseFilter*> DownstreamFilters(IBaseFilter* pFilter) {
    std::vector<IBaseFilter*> result;
    std::vector<IPin*> pins = SnapshotPins(pFilter);
    for (IPin* pPin : pins) {
        IBaseFilter* pDown = DownstreamFilterOf(pPin);
        if (!pDown) continue;
        result.push_back(pDown);
        pDown->Release();
    }
    ReleasePins(&pins);
    return result;
}

class COrderWalk {
public:
    explicit COrderWalk(const std::vector<IBaseFilter*>& filters) : m_filters(filters), m_visited(filters.size()) {}

    std::vector<IBaseFilter*> Run() {
        for (size_t i = 0; i < m_filters.size(); ++i) Visit(i);
        return m_order;
    }

private:
    // Appends every filter downstream of filter i, then filter i itself.
    void Visit(size_t i) {
        if (m_visited[i]) return;
        m_visited[i] = true;
        for (IBaseFilter* pDown : DownstreamFilters(m_filters[i])) {
            auto it = std::find(m_filters.begin(), m_filters.end(), pDown);
            if (it != m_filters.end()) Visit(static_cast<size_t>(it - m_filters.begin()));
        }
        m_order.push_back(m_filters[i]);
    }

    const std::vector<IBaseFilter*>& m_filters;
    std::vector<bool> m_visited;
    std::vector<IBaseFilter*> m_order;
};

}  // namespace

std::vector<IBaseFilter*> OrderDownstreamFirst(const std::vector<IBaseFilter*>& filters) {
    return COrderWalk(filters).Run();
}
