// The queue of scenario-script requests of a battle scene: each request names
// a script file and label to call, with a function to run before the call and
// one to run at the next advance after it. The scene runs the queue while it
// is the top process, stays alive while requests wait, and stops advancing for
// the rest of a frame in which a called script did not return to it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/scene_core.h"
#include "core/seam.h"

namespace vessik::core {

// What the queue needs of the script host. The script host registers it at
// start-up; without one there are no call frames, a file name stays as it is
// and nothing is collected.
class script_host_i {
public:
    virtual ~script_host_i() = default;
    // The script file names of the host's call frames, newest last; an empty
    // name is a frame without a file.
    virtual std::vector<std::string> call_frames() const = 0;
    // A script file name resolved in the script category of the path tables.
    virtual std::string resolve_script(const std::string& file) const = 0;
    // A full collection of the host's Lua state, when it has one.
    virtual void collect_garbage() = 0;
};
void set_script_host(script_host_i* host);
script_host_i* script_host();
const seam_base_t& script_host_seam();

// What the queue needs of the scenario player, which registers it when it
// starts; without one a request calls nothing and counts as returned.
class scenario_scripts_i {
public:
    virtual ~scenario_scripts_i() = default;
    // Calls a label of a scenario script; non-zero when the script did not
    // return to the caller.
    virtual int call_scenario_script(const std::string& file, const std::string& label) = 0;
    // Brings the scenario player's skip mode up to date.
    virtual void update_skip_mode() = 0;
};
void set_scenario_scripts(scenario_scripts_i* scenario);
scenario_scripts_i* scenario_scripts();
const seam_base_t& scenario_scripts_seam();

struct script_request_t {
    std::optional<std::string> file;   // none: the default file
    std::optional<std::string> label;  // none: the empty label
    std::function<void()> before_call;
    std::function<void()> after_call;
};

class script_requests_t : public has_adv_t {
public:
    // Takes the default file from the script host's call frames.
    script_requests_t();
    ~script_requests_t() override;
    script_requests_t(const script_requests_t&) = delete;
    script_requests_t& operator=(const script_requests_t&) = delete;

    void push(script_request_t request) { requests_.push_back(std::move(request)); }
    // Serves requests from the front; true when a called script did not
    // return (the rest wait for a later frame).
    bool run_requests();

    bool on_frame(liveness_list_t& liveness) override;
    bool on_step(CProcess* body, advance_info_t& info, liveness_list_t& liveness) override;
    void on_draw(CProcess* body, liveness_list_t& liveness) override;

    const std::optional<std::string>& default_file() const { return default_file_; }
    std::size_t waiting() const { return requests_.size(); }
    bool stopped() const { return stopped_; }
    bool busy() const { return busy_ != nullptr; }
    // The scene whose input a finished queue suppresses.
    core_t* core = nullptr;

private:
    void ensure_busy_token(liveness_list_t& liveness);
    void run_pending_after_call();

    std::optional<std::string> default_file_;
    std::deque<script_request_t> requests_;
    std::function<void()> pending_after_call_;
    bool stopped_ = false;
    std::shared_ptr<int> busy_;
};

// The default script file of a battle for the given call frames (newest
// last); none when there is none.
std::optional<std::string> default_script_file(const std::vector<std::string>& frames);

}  // namespace vessik::core
