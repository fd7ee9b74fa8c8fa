/*
 * Serves a scene's queued scenario-script calls from three hooks that share one queue, one stored
 * after_call and one busy token. on_frame and on_step first run the stored after_call, then take
 * requests from the front until the queue is empty or a call gives a non-zero result. on_step also
 * needs its process to be last in the process list. The token is made by the first hook that finds
 * requests waiting, and on_draw releases it once the queue is empty and the scene is on top again.
 * Host and scenario player are reached through seams that may be null, so their users here test
 * for that.
 */
#include "core/script_requests.h"

#include "platform/win/code_page.h"
#include "platform/win/path.h"

namespace vessik::core {

namespace {

seam_t<script_host_i> script_host_seam_{"core script host"};
seam_t<scenario_scripts_i> scenario_scripts_seam_{"core scenario scripts"};

std::string resolve(const std::string& file) {
    const script_host_i* host = script_host();
    return host != nullptr ? host->resolve_script(file) : file;
}

bool is_top(CProcess* body) {
    const auto& list = ProcessList();
    return !list.empty() && list.back() == body;
}

}  // namespace

void set_script_host(script_host_i* host) {
    script_host_seam_.set(host);
}
script_host_i* script_host() {
    return script_host_seam_.get();
}
const seam_base_t& script_host_seam() {
    return script_host_seam_;
}

void set_scenario_scripts(scenario_scripts_i* scenario) {
    scenario_scripts_seam_.set(scenario);
}
scenario_scripts_i* scenario_scripts() {
    return scenario_scripts_seam_.get();
}
const seam_base_t& scenario_scripts_seam() {
    return scenario_scripts_seam_;
}

// Walks from the newest frame and passes over files named test or battle_test, in any letter case,
// so {"quest", "test"} resolves "quest". An empty name ends the walk, so {"quest", "", "test"}
// falls back to the newest name, "test". An empty newest name gives none.
std::optional<std::string> default_script_file(const std::vector<std::string>& frames) {
    std::optional<std::string> newest;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->empty()) break;
        if (!newest) newest = *it;
        const std::string name = win::LowerCaseAscii932(win::PathFindBaseName(*it));
        if (name == "test" || name == "battle_test") continue;
        return resolve(*it);
    }
    if (newest) return resolve(*newest);
    return std::nullopt;
}

script_requests_t::script_requests_t() {
    if (const script_host_i* host = script_host())
        default_file_ = default_script_file(host->call_frames());
}

// Requests still waiting are dropped without their before_call or after_call; only the after_call
// already stored is run.
script_requests_t::~script_requests_t() {
    run_pending_after_call();
    busy_.reset();
    if (script_host_i* host = script_host()) host->collect_garbage();
    requests_.clear();
    default_file_.reset();
}

void script_requests_t::ensure_busy_token(liveness_list_t& liveness) {
    if (requests_.empty() || busy_) return;
    busy_ = std::make_shared<int>(1);
    liveness.add(busy_);
}

void script_requests_t::run_pending_after_call() {
    if (!pending_after_call_) return;
    // The function leaves the member before it runs, so a nested call finds nothing pending and
    // cannot run it twice.
    auto after = std::move(pending_after_call_);
    pending_after_call_ = nullptr;
    after();
}

bool script_requests_t::run_requests() {
    scenario_scripts_i* scenario = scenario_scripts();
    while (!requests_.empty()) {
        // The request is off the queue before any callback or script runs, so one that does not
        // return is not served again, and a push made meanwhile simply joins the back.
        script_request_t request = std::move(requests_.front());
        requests_.pop_front();
        pending_after_call_ = std::move(request.after_call);
        if (request.before_call) request.before_call();
        if (scenario != nullptr) scenario->update_skip_mode();
        // Only a request's own file is resolved here; default_file_ was already resolved when the
        // constructor stored it.
        const std::string file =
            request.file ? resolve(*request.file) : default_file_.value_or(std::string());
        const std::string label = request.label.value_or(std::string());
        const int result = scenario != nullptr ? scenario->call_scenario_script(file, label) : 0;
        if (result != 0) {
            stopped_ = true;
            return true;
        }
    }
    return false;
}

bool script_requests_t::on_frame(liveness_list_t& liveness) {
    ensure_busy_token(liveness);
    run_pending_after_call();
    return !requests_.empty() && run_requests();
}

bool script_requests_t::on_step(CProcess* body, advance_info_t& info, liveness_list_t& liveness) {
    if (!info.advancing) return false;
    ensure_busy_token(liveness);
    // Read before the after_call runs, so a change that function makes to the process list does
    // not affect this step's decision.
    const bool top = is_top(body);
    run_pending_after_call();
    return !requests_.empty() && top && run_requests();
}

void script_requests_t::on_draw(CProcess* body, liveness_list_t& liveness) {
    ensure_busy_token(liveness);
    // While another process is on top the token stays, even with an empty queue. Releasing it
    // makes this test fail on later draws, so input is suppressed once per token.
    if (requests_.empty() && busy_ && is_top(body)) {
        busy_.reset();
        if (core != nullptr) core->suppress_input();
    }
}

}  // namespace vessik::core
