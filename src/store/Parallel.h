#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace zentora::store {

// How many parts of `n` items, each at least `least`, a large file's work is
// split into, one a thread: at most 8, and no more than there are cores.
inline size_t partsFor(size_t n, size_t least)
{
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<size_t>(1, std::min({n / std::max<size_t>(least, 1), cores, size_t(8)}));
}

// `parts` + 1 bounds splitting [0, n) evenly.
inline std::vector<size_t> partBounds(size_t n, size_t parts)
{
    std::vector<size_t> bounds;
    for (size_t i = 0; i <= parts; ++i)
        bounds.push_back(n * i / parts);
    return bounds;
}

// `work(i)` for every part i, each on a thread of its own (the first on
// this one); back when all are done.
template <typename Work> void onThreads(size_t parts, const Work &work)
{
    std::vector<std::thread> threads;
    for (size_t i = 1; i < parts; ++i)
        threads.emplace_back(work, i);
    work(0);
    for (std::thread &t : threads)
        t.join();
}

} // namespace zentora::store
