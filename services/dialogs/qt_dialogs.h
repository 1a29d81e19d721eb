// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/dialogs.h"

class QWidget;

// The toolkit's standard choosers and message boxes, over the given window.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : m_parent(parent) {}

    QStringList choose_input_files() override;
    QString choose_output_folder() override;
    void show_error(const QString& title, const QString& text) override;
    void show_information(const QString& title, const QString& text) override;

private:
    QWidget* m_parent;
};
