// One started program shared by the tests of a suite that each only look at
// it: the program starts once, on a thread of its own, for the suite's first
// test, and serves each test's body there in place of the message loop, so
// that the start-up (packs, window, device, script host, entry script) is
// paid once per process instead of once per test. A test leaves the program
// as it found it; one that cannot (it failed, or changed more than its suite
// puts back) ends the program, and the next test starts it afresh.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "app/frame_function.h"
#include "app/main/startup_wiring.h"
#include "app/main/tests/loop_body_steps.h"
#include "app/main/tests/program_run_fixture.h"
#include "app/main/tests/test_output_files.h"
#include "app/startup.h"
#include "platform/win/message_queue.h"
#include "platform/win/registry.h"
#include "tests/support/scoped_environment.h"

namespace solvenk::testing {

// A thread that runs `run` and, while `run` calls the loop it is handed,
// runs the jobs given to Run one at a time; the loop returns once the thread
// is told to end (on destruction), and the thread ends when `run` returns.
class program_thread_t {
public:
    using run_t = std::function<void(const std::function<void()>& loop)>;

    explicit program_thread_t(run_t run)
        : thread_([this, run = std::move(run)] {
              run([this] { Serve(); });
              const std::lock_guard lock(mutex_);
              finished_ = true;
              changed_.notify_all();
          }) {}
    ~program_thread_t() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    program_thread_t(const program_thread_t&) = delete;
    program_thread_t& operator=(const program_thread_t&) = delete;

    // Runs `job` on the thread inside the loop and waits for it; false when
    // `run` returned without (or after) calling the loop.
    bool Run(const std::function<void()>& job) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return serving_ || finished_; });
        if (!serving_) return false;
        job_ = &job;
        changed_.notify_all();
        changed_.wait(lock, [this] { return job_ == nullptr; });
        return true;
    }

private:
    void Serve() {
        std::unique_lock lock(mutex_);
        serving_ = true;
        changed_.notify_all();
        for (;;) {
            changed_.wait(lock, [this] { return job_ != nullptr || ending_; });
            if (job_ == nullptr) break;
            lock.unlock();
            (*job_)();
            lock.lock();
            job_ = nullptr;
            changed_.notify_all();
        }
        serving_ = false;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* job_ = nullptr;
    bool serving_ = false;
    bool ending_ = false;
    bool finished_ = false;
    // Last: the thread starts once the members above are made.
    std::thread thread_;
};

// A fixture whose tests share one running program (see the file's top). The
// program's files (its folder with the sample pack, its log, settings and
// saves) lie in a home folder of its own, which SOLVENK_HOME names during
// each test; the frame clock goes on from test to test.
class SharedProgramTest : public ProgramRunTest {
protected:
    void SetUp() override {
        if (!program_) {
            StartProgram();
        } else {
            setenv("SOLVENK_HOME", home_.c_str(), /*overwrite=*/1);
            now_ = clock_;
            app::set_frame_clock([this] { return now_; });
        }
        test_log_start_ = ProgramLogText(home_).size();
    }
    void TearDown() override {
        if (!program_) return;
        // The clock stands still between tests, where no frame runs.
        clock_ = now_;
        app::set_frame_clock([time = now_] { return time; });
        if (HasFailure() || end_after_test_) EndProgram();
    }
    static void TearDownTestSuite() { EndProgram(); }

    // Runs `body` on the program's thread in place of the message loop.
    void RunOnProgram(const std::function<void()>& body) {
        ASSERT_TRUE(program_ && program_->Run(body)) << "the program does not run:\n" << LogText();
    }

    // Ends the program once this test is over: the next test starts a fresh
    // one (for a test that changes what its suite does not put back).
    void EndProgramAfterTest() { end_after_test_ = true; }

    // The program's log as a fresh program would have written it for this
    // test: the lines of its start-up, then those written since this test
    // began. "(no log)" before there is one.
    static std::string LogText() {
        const std::string text = ProgramLogText(home_);
        const std::size_t startup = std::min(startup_log_size_, text.size());
        std::string shown =
            text.substr(0, startup) + text.substr(std::max(startup, test_log_start_));
        return shown.empty() ? "(no log)" : shown;
    }
    // Whether that log holds `line`.
    static bool Logged(const std::string& line) {
        return LogText().find(line) != std::string::npos;
    }

private:
    // Starts the program in a fresh home folder and waits until its loop
    // serves; a start-up that stops early fails the test.
    void StartProgram() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "solvenk-shared-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot create the program's home folder";
        home_ = pattern;
        setenv("SOLVENK_HOME", home_.c_str(), /*overwrite=*/1);
        clock_ = now_;
        app::set_frame_clock([this] { return now_; });
        startup_log_size_ = 0;
        program_ = std::make_unique<program_thread_t>(
            [folder = home_ / "program"](const std::function<void()>& loop) {
                PrepareRun(folder);
                loop_body_steps_t steps(app::program_steps(), loop);
                app::RunProgram(steps);
                EndRun();
            });
        ASSERT_TRUE(program_->Run([] {})) << "the program did not start:\n" << LogText();
        startup_log_size_ = ProgramLogText(home_).size();
    }

    // Ends the program (its loop, then its shut-down, with SOLVENK_HOME
    // naming its home as it writes its last settings), removes its home and
    // forgets the stores read from there.
    static void EndProgram() {
        if (!program_) return;
        {
            ScopedEnvironment environment;
            environment.Set("SOLVENK_HOME", home_);
            program_.reset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
        home_.clear();
        win::ResetRegistryStoreForTesting();
        win::reset_message_queue_for_testing();
    }

    static inline std::unique_ptr<program_thread_t> program_;
    static inline std::filesystem::path home_;
    // The frame clock's time where the last test left it.
    static inline double clock_ = 0;
    // Where the log stood after start-up and as this test began (bytes of
    // the narrowed text).
    static inline std::size_t startup_log_size_ = 0;
    static inline std::size_t test_log_start_ = 0;
    bool end_after_test_ = false;
};

}  // namespace solvenk::testing
