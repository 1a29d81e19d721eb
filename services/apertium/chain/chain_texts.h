// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_plan.h"
#include "apertium/chain/stage_inbox.h"
#include "apertium/chain/text_in_chain.h"

#include <deque>
#include <optional>
#include <vector>

namespace apertium {

// The texts in a chain, in the order they go through it.
class ChainTexts {
public:
    bool empty() const { return m_texts.empty(); }
    // A text given after the others.
    TextInChain& add();
    TextInChain* find(ChainTextId id);
    void forget(ChainTextId id);
    void clear() { m_texts.clear(); }

    // Puts the texts' next segments into the first stage's inbox, in order, until it holds
    // enough bytes.
    void fill(StageInbox& first, qsizetype enough);

    // The texts after id that somebody waits for, in order.
    std::vector<ChainTextId> waited_for_after(ChainTextId id) const;
    // The first text whose answer has not come whole out of stage; with no stage, the first.
    const TextInChain* first_not_past(std::optional<size_t> stage) const;
    // id and the texts after it leave the chain.
    void remove_from(ChainTextId id);

private:
    std::deque<TextInChain> m_texts;
};

}  // namespace apertium
