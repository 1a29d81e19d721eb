// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/library/library_program.h"

#include <apertium/interchunk.h>
#include <apertium/postchunk.h>
#include <apertium/transfer.h>
#include <QStringList>
#include <memory>

namespace apertium {

// apertium-transfer, apertium-interchunk and apertium-postchunk: a pair's structural transfer
// rules. Each keeps the rules' variables from one text to the next unless it sees a NUL, and
// each text the chain gives ends in one, so no text sees what the one before it set.
class TransferStage final : public LibraryProgram {
public:
    static std::unique_ptr<LibraryProgram> from(const QStringList& command);

    QString name() const override;
    void load() override;
    void run(int input_fd, UFILE* output) override;

private:
    enum class Kind { transfer, interchunk, postchunk };

    Kind m_kind = Kind::transfer;
    QString m_rules;
    QString m_data;
    QString m_bilingual;           // the bilingual transducer -b and -n do without
    bool m_pre_bilingual = false;  // -b: its input already holds the bilingual lookup
    bool m_use_bilingual = true;
    std::unique_ptr<Transfer> m_transfer;
    std::unique_ptr<Interchunk> m_interchunk;
    std::unique_ptr<Postchunk> m_postchunk;
};

}  // namespace apertium
