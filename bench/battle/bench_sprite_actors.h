// A battle interface over a benchmark's own actor table, with a number of
// sprite actors standing on the floor's cells, their figures advancing in
// the scene as the 3-D host has them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/battle/bench_unit_figure.h"
#include "bench/support/data_folder.h"
#include "core/advance_info.h"
#include "core/node.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_table.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"

struct sprite_actors_t {
    DataFolder folder;
    vessik::advancer::container_t advancers;
    std::unique_ptr<vessik::Interface::interface_t> ui;
    // Unit k + 1's actor at index k, on cell (k % columns, k / columns).
    std::vector<std::shared_ptr<vessik::Interface::actor_t>> actors;

    sprite_actors_t(int count, int columns) {
        namespace Interface = vessik::Interface;
        write_bench_unit_figure(folder.root());
        Interface::unload_actor_table();
        ui = std::make_unique<Interface::interface_t>(
            Interface::services_t{.advancers = &advancers});
        for (int k = 0; k < count; ++k) {
            auto init = std::make_shared<Interface::unit_actor_init_t>();
            init->unit = static_cast<std::uint32_t>(k + 1);
            init->record_id = 1;
            init->cell = {k % columns, k / columns};
            Interface::command_t add =
                Interface::actor_command(Interface::command_kind_t::add_actor, init->unit);
            add.data = init;
            ui->push(Interface::role_t::setup, std::move(add));
            actors.push_back(ui->implement().actors().find_actor(init->unit));
            if (actors.back() && actors.back()->figure() != nullptr)
                vessik::ptr_container::push_weak(advancers, actors.back()->figure()->implement);
        }
    }
    ~sprite_actors_t() {
        actors.clear();
        ui.reset();
        vessik::Interface::unload_actor_table();
    }

    // One playing frame of 1/60 s.
    static vessik::advance_info_t frame() {
        vessik::advance_info_t info;
        info.dt = 1.0 / 60;
        info.advance_dt = info.dt;
        info.running = info.advancing = info.is_top = true;
        return info;
    }
};
