#pragma once

#include "store/Record.h"
#include "store/TextFile.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zentora::store {

// The records' numbers in the title list's order (listLess of their titles);
// equal titles keep the order of their lines. Titles are compared from the
// file's bytes, decoded only where a plain comparison of code units cannot
// tell, and a large catalogue is sorted in parts on several threads.
std::vector<quint32> titleOrder(const TextFile &file, const std::vector<Record> &records);

// The title order of a large catalogue in two steps: its first rows at once
// (all a window shows at first), the whole of it on a thread of its own,
// so that the window need not wait for a million titles to be sorted.
// `file` and `records` must stay as they are until it has gone.
class OrderInProgress final {
public:
    OrderInProgress(const TextFile &file, const std::vector<Record> &records, size_t firstRows);
    ~OrderInProgress(); // waits for the thread
    OrderInProgress(const OrderInProgress &) = delete;
    OrderInProgress &operator=(const OrderInProgress &) = delete;

    // The first rows of titleOrder(): its first `firstRows`, or all of it.
    [[nodiscard]] const std::vector<quint32> &firstRows() const { return m_first; }
    [[nodiscard]] bool isMade();
    // titleOrder() itself, waiting for it when it is not made yet.
    [[nodiscard]] std::vector<quint32> take();
    // Calls `ready` once, when the whole order is made: on the sorting
    // thread, or here when it is made already. Replaces one set before; an
    // empty function calls nothing, and after it returns the one it
    // replaced is not called any more.
    void whenMade(std::function<void()> ready);

private:
    std::vector<quint32> m_first;
    std::vector<quint32> m_whole;
    std::mutex m_mutex;
    bool m_made = false;
    std::function<void()> m_ready;
    std::thread m_thread;
};

// Below this many records the whole order is made at once.
inline constexpr size_t kOrderInStepsFrom = 20000;

} // namespace zentora::store
