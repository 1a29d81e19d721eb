// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/library/library_program.h"
#include "apertium/stages/library/perceptron_model.h"

#include <QStringList>
#include <memory>

namespace apertium {

// apertium-tagger -g with a perceptron's model (-gx, or -g on a model the perceptron's reader
// takes, as Apertium's tagger reads it): picks one reading of each word, sentence by sentence.
class PerceptronTagger final : public LibraryProgram {
public:
    static std::unique_ptr<LibraryProgram> from(const QStringList& command);

    QString name() const override;
    void load() override;
    void run(int input_fd, UFILE* output) override;

private:
    QString m_file;
    std::unique_ptr<PerceptronModel> m_model;
};

}  // namespace apertium
