// The battle's interface handle: the builders of the command nodes, the
// push entry the battle records through, attachments and the marker record.
#include "interface/commands/interface.h"

#include <utility>

#include "core/node.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/kind_rows.h"
#include "interface/commands/waits.h"
#include "vlib/doc_reader.h"
#include "vlib/doc_writer.h"

namespace vessik::Interface {
namespace {

// Hands the stw presentation's handle over when reached. The least
// interface draws nothing, so the handle is a token of its own.
class present_node_t final : public driver::node_t, public driver::has_on_drive_t {
public:
    explicit present_node_t(std::function<void(std::shared_ptr<const void>)> present)
        : present_(std::move(present)) {}
    void on_drive(const advance_info_t&) override {
        if (present_) std::exchange(present_, {})(std::make_shared<int>(0));
        complete(true);
    }

private:
    std::function<void(std::shared_ptr<const void>)> present_;
};

// A command shown by the presentation, which this interface does not draw:
// it keeps what it was given until it finishes at its first step.
class accepted_node_t final : public driver::dummy_t {
public:
    explicit accepted_node_t(command_t command) : command_(std::move(command)) {}

private:
    command_t command_;
};

factory_i*& current_factory() {
    static factory_i* factory = nullptr;
    return factory;
}

}  // namespace

command_t wait_command(double seconds) {
    command_t command;
    command.kind = command_kind_t::wait;
    command.seconds = seconds;
    return command;
}

command_t callback_command(std::function<void()> callback) {
    command_t command;
    command.kind = command_kind_t::callback;
    command.callback = std::move(callback);
    return command;
}

command_t caption_command(std::string text, std::shared_ptr<int> cell) {
    command_t command;
    command.kind = command_kind_t::caption;
    command.text = std::move(text);
    command.cell = std::move(cell);
    return command;
}

command_t indicator_command(command_kind_t kind, bool on) {
    command_t command;
    command.kind = kind;
    command.flag = on;
    return command;
}

command_t nothing_command() {
    return {};
}

command_t actor_command(command_kind_t kind, std::uint32_t actor) {
    command_t command;
    command.kind = kind;
    command.actor = actor;
    return command;
}

command_t wait_watch_command(std::weak_ptr<const void> watched) {
    command_t command;
    command.kind = command_kind_t::wait_watch;
    command.watch = std::move(watched);
    return command;
}

interface_t::interface_t(const services_t& services)
    : implement_(std::make_shared<implement_t>(services)) {}

interface_t::~interface_t() = default;

driver::container_t& interface_t::container(role_t role) {
    return role == role_t::command ? driver_a() : driver_b();
}

driver::node_ptr interface_t::make_node(command_t command) {
    // A command without the arguments its kind reads does nothing.
    if (!has_arguments(command)) return callback({});
    switch (command.kind) {
        case command_kind_t::wait:
            return wait_time(command.seconds);
        case command_kind_t::callback:
            return callback(std::move(command.callback));
        case command_kind_t::wait_watch:
            return wait_watch(std::move(command.watch));
        case command_kind_t::nothing:
            return std::make_shared<driver::dummy_t>();
        case command_kind_t::stw:
            return std::make_shared<present_node_t>(std::move(command.present));
        case command_kind_t::add_actor:
            return callback([&actors = implement_->actors(),
                             init = std::static_pointer_cast<const unit_actor_init_t>(
                                 std::move(command.data))] { actors.add_actor(init); });
        case command_kind_t::erase_actor:
            // The node holds the actor's attachments until it has run.
            return callback([&actors = implement_->actors(), unit = command.actor,
                             attachments = std::move(command.data)] { actors.erase_actor(unit); });
        case command_kind_t::preload:
            return callback([&preloaded = implement_->preloaded(), ids = std::move(command.ints)] {
                preloaded.preload_list(ids);
            });
        default:
            return std::make_shared<accepted_node_t>(std::move(command));
    }
}

driver::node_ptr interface_t::push(role_t role, command_t command, const driver::node_ptr& after) {
    if (command.kind == command_kind_t::marker) {
        for (const std::int32_t id : command.ints) marked_.insert(static_cast<std::uint32_t>(id));
        marker_stale_ = true;
    }
    hand_over_attachments(command);
    driver::node_ptr node = make_node(std::move(command));
    if (after) return after->push(node);
    if (role == role_t::presentation) return container(role).push_after_all(node);
    return container(role).push(node);
}

driver::node_ptr interface_t::push_after_both(role_t role, command_t command,
                                              const driver::node_ptr& first,
                                              const driver::node_ptr& second) {
    const driver::node_t* a = first.get();
    const driver::node_t* b = second.get();
    hand_over_attachments(command);
    return container(role).push_after_if(
        make_node(std::move(command)),
        [a, b](const driver::node_t& node) { return &node == a || &node == b; });
}

driver::node_ptr interface_t::callback(std::function<void()> payload) {
    return std::make_shared<callback_t>(*implement_, std::move(payload));
}

driver::node_ptr interface_t::wait_time(double seconds) {
    return std::make_shared<wait_time_t>(*implement_, seconds, /*wide=*/true);
}

driver::node_ptr interface_t::wait_watch(std::weak_ptr<const void> watched) {
    return std::make_shared<wait_watch_t>(*implement_, std::move(watched));
}

driver::node_ptr interface_t::waits_watch(std::vector<std::weak_ptr<const void>> watched) {
    return std::make_shared<waits_watch_t>(*implement_, std::move(watched));
}

driver::node_ptr interface_t::wait_adv() {
    return std::make_shared<wait_adv_t>(*implement_);
}

void interface_t::attach_to_actor(std::uint32_t actor, std::shared_ptr<const void> object) {
    if (object) attached_[actor].push_back(std::move(object));
}

std::size_t interface_t::attached_count(std::uint32_t actor) const {
    const auto found = attached_.find(actor);
    return found != attached_.end() ? found->second.size() : 0;
}

void interface_t::hand_over_attachments(command_t& command) {
    if (command.kind != command_kind_t::erase_actor || command.data) return;
    const auto found = attached_.find(command.actor);
    if (found == attached_.end()) return;
    command.data =
        std::make_shared<std::vector<std::shared_ptr<const void>>>(std::move(found->second));
    attached_.erase(found);
}

void interface_t::write_marker(doc_writer& object_scope) {
    if (marker_stale_) {
        doc_writer ids(doc_writer::container_t::array);
        for (const std::uint32_t id : marked_) ids.put_int(static_cast<std::int32_t>(id));
        ids.finish(marker_bytes_);
        marker_stale_ = false;
    }
    object_scope.put_string("marker");
    object_scope.put_binary(marker_bytes_.data(), marker_bytes_.data() + marker_bytes_.size());
}

std::set<std::uint32_t> interface_t::read_marker(const doc_node_t& record) {
    std::set<std::uint32_t> ids;
    const auto bytes = doc_get_binary(record.member("marker"));
    if (!bytes) return ids;
    marker_bytes_.assign(bytes->first, bytes->second);
    marker_stale_ = false;
    const std::uint8_t* pos = marker_bytes_.data();
    const doc_node_t root = doc_open(pos, marker_bytes_.data() + marker_bytes_.size(), false);
    if (!root.is_array()) return ids;
    for (std::size_t k = 0; k < root.size(); ++k)
        if (const auto id = doc_get_int(root.at(k))) ids.insert(static_cast<std::uint32_t>(*id));
    return ids;
}

std::shared_ptr<interface_t> make_interface(const services_t& services) {
    if (factory_i* factory = current_factory()) return factory->make(services);
    return std::make_shared<interface_t>(services);
}

factory_i* set_interface_factory(factory_i* factory) {
    return std::exchange(current_factory(), factory);
}

}  // namespace vessik::Interface
