// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/stage.h"

#include <sys/types.h>
#include <QByteArray>
#include <QStringList>

namespace apertium {

// A stage that is a program of its own: started directly (never through a shell), in a process
// group of its own, under the C.UTF-8 locale, and ended with everything it started. Whatever
// becomes of this program, the stage goes with it.
class ProgramStage final : public Stage {
public:
    // command: the program (a name found on the PATH, or a path) and its arguments.
    explicit ProgramStage(QStringList command);
    ~ProgramStage() override;
    ProgramStage(const ProgramStage&) = delete;
    ProgramStage& operator=(const ProgramStage&) = delete;

    QString name() const override;
    bool fresh_for_each_text() const override;
    void start(int input_fd, int output_fd) override;
    StageActivity activity() const override;
    std::optional<QString> ended() override;
    QString last_said() const override;
    int event_fd() const override { return m_errors; }
    void take_events() override;
    void stop() override;

private:
    QStringList m_command;
    pid_t m_pid = -1;         // until it is reaped
    int m_errors = -1;        // its error stream
    QByteArray m_error_tail;  // since its last complete line
    QByteArray m_last_line;
    std::optional<QString> m_ended;
};

}  // namespace apertium
