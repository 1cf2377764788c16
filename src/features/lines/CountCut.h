#pragma once

#include <algorithm>
#include <array>

namespace kelm {

/// The `wanted`-th largest `valueOf` among `items`, by a histogram: values count as at most `kBins` - 1, the answer is
/// at least `lowest`, and it is `kBins` when nothing is wanted.
template <int kBins, typename Items, typename ValueOf>
[[nodiscard]] int countCut(const Items& items, int wanted, int lowest, ValueOf valueOf) {
    std::array<int, kBins> histogram{};
    for (const auto& item : items) ++histogram[std::clamp<int>(valueOf(item), 0, kBins - 1)];

    int bin = kBins;
    for (int sum = 0; sum < wanted && bin > lowest;) sum += histogram[--bin];
    return bin;
}

}  // namespace kelm
