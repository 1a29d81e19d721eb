// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/dialogs.h"

#include <QList>
#include <functional>

// Dialogs that answer with prepared choices and record every message box.
class RecordingDialogs final : public Dialogs {
public:
    struct Box {
        enum Kind { Error, Information } kind;
        QString title;
        QString text;
        bool operator==(const Box&) const = default;
    };

    QStringList choose_input_files() override {
        ++choosers_opened;
        return next_input_files;
    }
    QString choose_output_folder() override {
        ++choosers_opened;
        return next_output_folder;
    }
    void show_error(const QString& title, const QString& text) override {
        show({Box::Error, title, text});
    }
    void show_information(const QString& title, const QString& text) override {
        show({Box::Information, title, text});
    }

    QStringList next_input_files;
    QString next_output_folder;
    QList<Box> boxes;
    int choosers_opened = 0;
    // Called while a box is shown, as if the user were looking at it.
    std::function<void()> while_shown = [] {};

private:
    void show(const Box& box) {
        boxes.append(box);
        while_shown();
    }
};

inline char* toString(const RecordingDialogs::Box& box) {
    const char* kind = box.kind == RecordingDialogs::Box::Error ? "error" : "information";
    return qstrdup(QStringLiteral("%1 box \"%2\": \"%3\"")
                       .arg(QLatin1String(kind), box.title, box.text)
                       .toUtf8()
                       .constData());
}
