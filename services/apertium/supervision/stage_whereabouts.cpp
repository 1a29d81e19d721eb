// SPDX-License-Identifier: MIT
#include "apertium/supervision/stage_whereabouts.h"

#include <atomic>
#include <map>
#include <mutex>

namespace apertium {

namespace {

struct Board {
    std::atomic<bool> listened{false};
    std::mutex mutex;
    StageWhereabouts::Listener listener;
    std::map<StageWhereabouts::Key, StageWhereabouts::Place> places;
    StageWhereabouts::Key next = 1;
};

Board& board() {
    // Never destroyed: a stage's thread may still tell while the process ends.
    static auto* const shared = new Board;
    return *shared;
}

template <typename Change>
void change(StageWhereabouts::Key key, Change&& change_place) {
    Board& shared = board();
    if (key == 0 || !shared.listened.load(std::memory_order_acquire)) return;
    // Told under the lock, so that the listener hears the changes in the order they happened.
    const std::scoped_lock lock(shared.mutex);
    const auto found = shared.places.find(key);
    if (found == shared.places.end()) return;
    StageWhereabouts::Place& place = found->second;
    const StageWhereabouts::Place before = place;
    change_place(place);
    if (place.loading != before.loading || place.holding != before.holding)
        shared.listener(key, place);
}

}  // namespace

void StageWhereabouts::listen(Listener listener) {
    Board& shared = board();
    const std::scoped_lock lock(shared.mutex);
    shared.listener = std::move(listener);
    shared.listened.store(static_cast<bool>(shared.listener), std::memory_order_release);
}

StageWhereabouts::Key StageWhereabouts::enter(const QString& pair, const QString& stage) {
    Board& shared = board();
    if (!shared.listened.load(std::memory_order_acquire)) return 0;
    const std::scoped_lock lock(shared.mutex);
    const Key key = shared.next++;
    shared.places.emplace(key, Place{pair, stage});
    return key;
}

void StageWhereabouts::loading(Key key, bool loading) {
    change(key, [loading](Place& place) { place.loading = loading; });
}

void StageWhereabouts::holding(Key key, bool holding) {
    change(key, [holding](Place& place) { place.holding = holding; });
}

void StageWhereabouts::leave(Key key) {
    change(key, [](Place& place) { place.loading = place.holding = false; });
    Board& shared = board();
    if (key == 0 || !shared.listened.load(std::memory_order_acquire)) return;
    const std::scoped_lock lock(shared.mutex);
    shared.places.erase(key);
}

}  // namespace apertium
