// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/library/library_program.h"

#include <apertium/hmm.h>
#include <apertium/ttag.h>
#include <QStringList>
#include <memory>
#include <set>

namespace apertium {

// apertium-tagger -g: the pair's hidden Markov model picks one reading of each word.
//
// Two things outlive a text in it. The tags it gives unknown words (its open class) change with
// what it reads, so they are put back before each text. And the tag names every word prints by
// are process-wide, as are its compiled patterns, so only one tagger in the program may hold a
// text at a time, and each sets its own tag names as it takes one.
class HmmTagger final : public LibraryProgram {
public:
    // For a model the perceptron's reader refuses: library_program_for() asks PerceptronTagger
    // first, as Apertium's tagger does.
    static std::unique_ptr<LibraryProgram> from(const QStringList& command);

    QString name() const override;
    void load() override;
    void run(int input_fd, UFILE* output) override;
    void before_text() override;
    bool shares_process_state() const override { return true; }

private:
    QString m_file;
    std::unique_ptr<HMM> m_hmm;
    std::set<TTag> m_open_class;
};

}  // namespace apertium
