// SPDX-License-Identifier: MIT
#include "apertium/stages/library/perceptron_tagger.h"

#include "apertium/stages/library/command_options.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace apertium {

std::unique_ptr<LibraryProgram> PerceptronTagger::from(const QStringList& command) {
    const std::optional<CommandOptions> options = CommandOptions::of(command);
    if (!options || !options->has(u'g') || !options->only(u"zgx"_s) || options->files.size() != 1) {
        return nullptr;
    }
    const std::string path = QFile::encodeName(options->files.front()).toStdString();
    if (!options->has(u'x') && !is_perceptron_model(path)) return nullptr;
    auto stage = std::make_unique<PerceptronTagger>();
    stage->m_file = options->files.front();
    return stage;
}

QString PerceptronTagger::name() const {
    return u"apertium-tagger"_s;
}

void PerceptronTagger::load() {
    m_model = std::make_unique<PerceptronModel>(QFile::encodeName(m_file).toStdString());
}

void PerceptronTagger::run(int input_fd, UFILE* output) {
    m_model->tag(input_fd, u_fgetfile(output));
}

}  // namespace apertium
