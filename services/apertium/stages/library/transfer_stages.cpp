// SPDX-License-Identifier: MIT
#include "apertium/stages/library/transfer_stages.h"

#include "apertium/stages/library/command_options.h"
#include "apertium/stages/library/library_input.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace apertium {

namespace {

std::string local_path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Whether each file is there to read: the library's own reader ends the whole process on a
// file it cannot open.
void require_readable(const QStringList& paths) {
    for (const QString& path : paths) std::fclose(open_data_file(path));
}

}  // namespace

std::unique_ptr<LibraryProgram> TransferStage::from(const QStringList& command) {
    const std::optional<CommandOptions> options = CommandOptions::of(command);
    if (!options) return nullptr;
    const QString program = QFileInfo(command.front()).fileName();
    auto stage = std::make_unique<TransferStage>();
    if (program == u"apertium-transfer"_s) {
        stage->m_kind = Kind::transfer;
        if (!options->only(u"zbn"_s) || (options->has(u'b') && options->has(u'n'))) return nullptr;
        stage->m_pre_bilingual = options->has(u'b');
        stage->m_use_bilingual = !options->has(u'b') && !options->has(u'n');
        if (options->files.size() != (stage->m_use_bilingual ? 3 : 2)) return nullptr;
        if (stage->m_use_bilingual) stage->m_bilingual = options->files[2];
    } else if (program == u"apertium-interchunk"_s || program == u"apertium-postchunk"_s) {
        stage->m_kind = program == u"apertium-interchunk"_s ? Kind::interchunk : Kind::postchunk;
        stage->m_use_bilingual = false;
        if (!options->only(u"z"_s) || options->files.size() != 2) return nullptr;
    } else {
        return nullptr;
    }
    stage->m_rules = options->files[0];
    stage->m_data = options->files[1];
    return stage;
}

QString TransferStage::name() const {
    switch (m_kind) {
        case Kind::interchunk:
            return u"apertium-interchunk"_s;
        case Kind::postchunk:
            return u"apertium-postchunk"_s;
        case Kind::transfer:
            break;
    }
    return u"apertium-transfer"_s;
}

void TransferStage::load() {
    QStringList files{m_rules, m_data};
    if (m_use_bilingual) files.append(m_bilingual);
    require_readable(files);
    switch (m_kind) {
        case Kind::transfer:
            m_transfer = std::make_unique<Transfer>();
            m_transfer->setPreBilingual(m_pre_bilingual);
            m_transfer->setUseBilingual(m_use_bilingual);
            m_transfer->read(local_path(m_rules), local_path(m_data),
                             m_use_bilingual ? local_path(m_bilingual) : std::string());
            m_transfer->setNullFlush(true);
            break;
        case Kind::interchunk:
            m_interchunk = std::make_unique<Interchunk>();
            m_interchunk->read(local_path(m_rules).c_str(), local_path(m_data).c_str());
            m_interchunk->setNullFlush(true);
            break;
        case Kind::postchunk:
            m_postchunk = std::make_unique<Postchunk>();
            m_postchunk->read(local_path(m_rules).c_str(), local_path(m_data).c_str());
            m_postchunk->setNullFlush(true);
            break;
    }
}

void TransferStage::run(int input_fd, UFILE* output) {
    LibraryInput input(input_fd);
    if (m_transfer) m_transfer->transfer(input.file(), output);
    if (m_interchunk) m_interchunk->interchunk(input.file(), output);
    if (m_postchunk) m_postchunk->postchunk(input.file(), output);
}

}  // namespace apertium
