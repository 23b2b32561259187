#pragma once

#include <algorithm>
#include <vector>

namespace bench {

// The middle one of an odd number of runs; of an even number, the upper of the two middle ones.
template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace bench
