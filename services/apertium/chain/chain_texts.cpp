// SPDX-License-Identifier: MIT
#include "apertium/chain/chain_texts.h"

#include <algorithm>

namespace apertium {

TextInChain& ChainTexts::add() {
    return m_texts.emplace_back();
}

TextInChain* ChainTexts::find(ChainTextId id) {
    const auto found = std::find_if(m_texts.begin(), m_texts.end(),
                                    [id](const TextInChain& each) { return each.id == id; });
    return found == m_texts.end() ? nullptr : &*found;
}

void ChainTexts::forget(ChainTextId id) {
    std::erase_if(m_texts, [id](const TextInChain& each) { return each.id == id; });
}

void ChainTexts::fill(StageInbox& first, qsizetype enough) {
    for (auto each = m_texts.begin(); each != m_texts.end() && first.bytes() < enough;) {
        TextInChain& text = *each;
        if (text.closed) {
            ++each;
            continue;
        }
        if (text.dropped && text.sections_given == 0) {
            // Never in any stage: it is simply gone.
            each = m_texts.erase(each);
            continue;
        }
        first.push(text.next_segment());
    }
}

std::vector<ChainTextId> ChainTexts::waited_for_after(ChainTextId id) const {
    std::vector<ChainTextId> behind;
    bool after = false;
    for (const TextInChain& each : m_texts) {
        if (after && !each.dropped) behind.push_back(each.id);
        after = after || each.id == id;
    }
    return behind;
}

const TextInChain* ChainTexts::first_not_past(std::optional<size_t> stage) const {
    const int last = stage ? static_cast<int>(*stage) : -1;
    for (const TextInChain& each : m_texts) {
        if (each.passed < last || !stage) return &each;
    }
    return nullptr;
}

void ChainTexts::remove_from(ChainTextId id) {
    while (!m_texts.empty() && m_texts.back().id != id) m_texts.pop_back();
    m_texts.pop_back();
}

}  // namespace apertium
