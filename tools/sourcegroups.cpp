// Sharing the inputs out over the source filters.
#include "tools/sourcegroups.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "libav/libav.h"

int SourceThreadCount(const std::vector<int64_t>& sizes, int nProcessors) {
    int64_t total = 0;
    for (int64_t size : sizes) total += std::max<int64_t>(size, 0);
    const int64_t byBytes = (total + SOURCE_BYTES_PER_THREAD - 1) / SOURCE_BYTES_PER_THREAD;
    const int64_t n = std::min({byBytes, static_cast<int64_t>(sizes.size()), static_cast<int64_t>(nProcessors) - 1});
    return static_cast<int>(std::max<int64_t>(n, 1));
}

std::vector<int64_t> InputSizes(const std::vector<SelectedInput>& inputs) {
    std::vector<int64_t> sizes;
    for (const SelectedInput& input : inputs) sizes.push_back(avio_size(input.pFile->Context()->pb));
    return sizes;
}

std::vector<int> GroupInputs(const std::vector<int64_t>& sizes, int nGroups) {
    const size_t nUsed = std::min(sizes.size(), static_cast<size_t>(std::max(nGroups, 1)));
    std::vector<size_t> bySize(sizes.size());
    std::iota(bySize.begin(), bySize.end(), size_t(0));
    std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    // Each group's bytes and inputs so far: among groups of equal bytes the one
    // with fewer inputs is lighter, so that every group gets one.
    std::vector<std::pair<int64_t, size_t>> load(nUsed, {0, 0});
    std::vector<int> group(sizes.size(), 0);
    for (size_t input : bySize) {
        const size_t lightest = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        group[input] = static_cast<int>(lightest);
        load[lightest].first += std::max<int64_t>(sizes[input], 0);
        ++load[lightest].second;
    }
    return group;
}
