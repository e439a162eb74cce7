// Sharing the inputs out over the source filters.
#include "tools/sourcegroups.h"

#include <algorithm>
#include <numeric>
#include <utility>

std::vector<int> GroupInputs(const std::vector<int64_t>& sizes, int nProcessors) {
    const size_t nGroups = std::min(sizes.size(), static_cast<size_t>(std::max(nProcessors, 1)));
    std::vector<size_t> bySize(sizes.size());
    std::iota(bySize.begin(), bySize.end(), size_t(0));
    std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    // Each group's bytes and inputs so far: among groups of equal bytes the one
    // with fewer inputs is lighter, so that every group gets one.
    std::vector<std::pair<int64_t, size_t>> load(nGroups, {0, 0});
    std::vector<int> group(sizes.size(), 0);
    for (size_t input : bySize) {
        const size_t lightest = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        group[input] = static_cast<int>(lightest);
        load[lightest].first += std::max<int64_t>(sizes[input], 0);
        ++load[lightest].second;
    }
    return group;
}
