// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/library/library_program.h"

#include <QStringList>
#include <memory>

namespace apertium {

// apertium-pretransfer: splits a word's enclitics and multiword parts apart for transfer.
class Pretransfer final : public LibraryProgram {
public:
    static std::unique_ptr<LibraryProgram> from(const QStringList& command);

    QString name() const override;
    void load() override {}
    void run(int input_fd, UFILE* output) override;

private:
    bool m_compound_separation = false;  // -e
    bool m_surface_forms = false;        // -n: its input holds surface forms
};

}  // namespace apertium
