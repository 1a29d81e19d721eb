// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_news.h"
#include "apertium/chain/chain_plan.h"

#include <QByteArray>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <variant>
#include <vector>

namespace apertium {

// What passes between a chain, on the window's thread, and the thread that runs it: orders one
// way, news the other. Either side may go first; news for a chain that has gone is dropped.
class ChainMailbox {
public:
    struct Submit {
        ChainTextId id;
        QByteArray utf8;
        std::vector<qsizetype> section_ends;
        ChainAnswer answer;
    };
    struct Drop {
        ChainTextId id;
    };
    struct Stop {};
    using Order = std::variant<Submit, Drop, Stop>;

    explicit ChainMailbox(ChainNews* owner);
    ~ChainMailbox();
    ChainMailbox(const ChainMailbox&) = delete;
    ChainMailbox& operator=(const ChainMailbox&) = delete;

    // From the chain.
    void send(Order order);
    void owner_gone();

    // From the thread that runs it: a descriptor that is readable when there is something to
    // take (an order, or a turn that may have come free), and what there is.
    int wake_fd() const { return m_wake_fd; }
    std::deque<Order> take_orders();
    // Runs news on the chain's thread, unless it has gone by then.
    void tell(std::function<void(ChainNews&)> news);

    std::atomic<bool> bottlenecked{false};
    // How many cores its stages keep busy side by side, in thousandths; 0 until measured.
    std::atomic<int> cores_kept_busy_milli{0};

private:
    std::mutex m_mutex;
    ChainNews* m_owner;
    std::deque<Order> m_orders;
    int m_wake_fd;
};

}  // namespace apertium
