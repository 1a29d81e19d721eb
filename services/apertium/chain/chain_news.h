// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/chain/chain_plan.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

namespace apertium {

// What the thread that runs a chain tells the chain, each on the chain's own thread and in the
// order it was told (ChainMailbox takes it there). A QObject, so that Qt can post to its thread
// and drop what was posted once it has gone; the chain is the one that listens.
class ChainNews : public QObject {
public:
    // bytes_done of the text's UTF-8 bytes have come out of the last stage.
    virtual void progress_news(ChainTextId id, qint64 bytes_done) = 0;
    virtual void translated_news(ChainTextId id, const QByteArray& translation) = 0;
    virtual void answered_news(ChainTextId id, const QByteArray& stream, bool whole_pipeline) = 0;
    virtual void failed_news(ChainTextId id, const QString& description) = 0;
    // Texts it will not translate, through no fault of theirs, in the order given.
    virtual void handed_back_news(const std::vector<ChainTextId>& ids) = 0;
    // A stage has failed: it takes no more texts.
    virtual void retiring_news() = 0;
    // It has stopped, and holds nothing.
    virtual void retired_news() = 0;
};

}  // namespace apertium
