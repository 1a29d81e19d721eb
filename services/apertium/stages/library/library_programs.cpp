// SPDX-License-Identifier: MIT
#include "apertium/stages/library/library_programs.h"

#include "apertium/stages/library/hmm_tagger.h"
#include "apertium/stages/library/lrx_proc.h"
#include "apertium/stages/library/lt_proc.h"
#include "apertium/stages/library/perceptron_tagger.h"
#include "apertium/stages/library/pretransfer.h"
#include "apertium/stages/library/transfer_stages.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace apertium {

std::unique_ptr<LibraryProgram> library_program_for(const QStringList& command) {
    // Only a program named as a mode names it, found on the PATH: a path is a program of its own.
    if (command.isEmpty() || command.front().contains(u'/')) return nullptr;
    using Reader = std::function<std::unique_ptr<LibraryProgram>(const QStringList&)>;
    static const std::map<QString, Reader> readers{
        {u"lt-proc"_s, &LtProc::from},
        {u"apertium-tagger"_s,
         [](const QStringList& tagger) {
             // As Apertium's tagger reads a model: a perceptron's if that reader takes it.
             std::unique_ptr<LibraryProgram> perceptron = PerceptronTagger::from(tagger);
             return perceptron ? std::move(perceptron) : HmmTagger::from(tagger);
         }},
        {u"apertium-pretransfer"_s, &Pretransfer::from},
        {u"apertium-transfer"_s, &TransferStage::from},
        {u"apertium-interchunk"_s, &TransferStage::from},
        {u"apertium-postchunk"_s, &TransferStage::from},
        {u"lrx-proc"_s, &LrxProc::from},
    };
    const auto reader = readers.find(command.front());
    return reader == readers.end() ? nullptr : reader->second(command);
}

}  // namespace apertium
