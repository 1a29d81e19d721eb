// SPDX-License-Identifier: MIT
#pragma once

#include "apertium/stages/library/library_program.h"
#include "apertium/stages/stage.h"

#include <memory>
#include <thread>

namespace apertium {

// A stage that runs one of Apertium's programs through its library, on a thread of its own: the
// program is loaded there, then reads the stage's input and writes its output as the program
// itself would, so the chain treats it as it treats a process. The chain gives it a text only
// once it has answered the one before, so between two texts its thread waits for input and
// touches nothing else: that is when before_text() puts back what the last text changed.
class LibraryStage final : public Stage {
public:
    explicit LibraryStage(std::unique_ptr<LibraryProgram> program);
    ~LibraryStage() override;
    LibraryStage(const LibraryStage&) = delete;
    LibraryStage& operator=(const LibraryStage&) = delete;

    // What Apertium's programs set up for themselves, once for the whole program, before the
    // first chain starts a thread: ICU's default locale the one its programs run under (so that
    // case is changed by the same rules whatever the user's locale), and libxml2's parser made
    // ready for threads.
    static void prepare_process();

    QString name() const override { return m_name; }
    void report_loading_as(StageWhereabouts::Key key) override;
    void start(int input_fd, int output_fd) override;
    void before_text() override;
    bool shares_process_state() const override { return m_shares_process_state; }
    bool exits_on_a_cut_stream() const override { return true; }
    StageActivity activity() const override;
    std::optional<std::chrono::milliseconds> cpu_time() const override;
    std::optional<std::chrono::microseconds> work_time() const override;
    std::optional<QString> ended() override;
    QString last_said() const override;
    int event_fd() const override;
    void take_events() override;
    // The chain ends it by closing its input and output: the program then comes to the end of
    // its stream, and the thread ends. A program stuck in a loop of its own cannot be ended from
    // outside; its thread is left to the end of the engine's process.
    void stop() override;
    void leave_waiting() override;

private:
    struct Shared;

    // Its thread's processor time; nullopt before it starts or once it has gone.
    std::optional<std::chrono::microseconds> thread_clock() const;

    QString m_name;
    bool m_shares_process_state;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    bool m_left_waiting = false;
};

}  // namespace apertium
