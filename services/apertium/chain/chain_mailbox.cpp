// SPDX-License-Identifier: MIT
#include "apertium/chain/chain_mailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <QMetaObject>
#include <cstdint>

namespace apertium {

ChainMailbox::ChainMailbox(ChainNews* owner)
    : m_owner(owner), m_wake_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ChainMailbox::~ChainMailbox() {
    if (m_wake_fd >= 0) ::close(m_wake_fd);
}

void ChainMailbox::send(Order order) {
    const std::scoped_lock lock(m_mutex);
    m_orders.push_back(std::move(order));
    const std::uint64_t one = 1;
    (void)!write(m_wake_fd, &one, sizeof one);
}

void ChainMailbox::owner_gone() {
    const std::scoped_lock lock(m_mutex);
    m_owner = nullptr;
}

std::deque<ChainMailbox::Order> ChainMailbox::take_orders() {
    std::uint64_t count = 0;
    (void)!read(m_wake_fd, &count, sizeof count);
    const std::scoped_lock lock(m_mutex);
    return std::exchange(m_orders, {});
}

void ChainMailbox::tell(std::function<void(ChainNews&)> news) {
    // Posted while the lock is held: the chain cannot go in between, and once it has gone, Qt
    // drops what was posted to it.
    const std::scoped_lock lock(m_mutex);
    if (!m_owner) return;
    ChainNews* owner = m_owner;
    QMetaObject::invokeMethod(
        owner, [owner, news = std::move(news)] { news(*owner); }, Qt::QueuedConnection);
}

}  // namespace apertium
