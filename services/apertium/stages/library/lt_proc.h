// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/library/library_program.h"

#include <lttoolbox/fst_processor.h>
#include <QStringList>
#include <memory>

namespace apertium {

// lt-proc: one transducer, in one of its modes (analysis, lexical transfer, generation,
// post-generation, …).
class LtProc final : public LibraryProgram {
public:
    // nullptr when the command asks for what only the program itself does.
    static std::unique_ptr<LibraryProgram> from(const QStringList& command);

    QString name() const override;
    void load() override;
    void run(int input_fd, UFILE* output) override;

private:
    QString m_file;
    QChar m_mode;             // the option letter that picks the mode; 'a' when none does
    bool m_unmarked = false;  // -n with -b: lexical transfer with no unknown-word marks
    bool m_dictionary_case = false;
    bool m_case_sensitive = false;
    FSTProcessor m_processor;
};

}  // namespace apertium
