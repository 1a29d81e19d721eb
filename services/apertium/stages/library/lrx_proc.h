// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/library/library_program.h"

#include <apertium-lex-tools/lrx_processor.h>
#include <QStringList>
#include <memory>

namespace apertium {

// lrx-proc: a pair's lexical selection rules.
class LrxProc final : public LibraryProgram {
public:
    static std::unique_ptr<LibraryProgram> from(const QStringList& command);

    QString name() const override;
    void load() override;
    void run(int input_fd, UFILE* output) override;

private:
    QString m_file;
    LRXProcessor m_processor;
};

}  // namespace apertium
