// What the figure tests share: the device layer on the recording back end
// with a program folder of the test's own, figure data written as a loose
// "btPuppet" document from JSON, and a part that records what the figure
// asks of it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "figure/figure.h"
#include "figure/tests/parts_fixture.h"
#include "tools/doc_json_reader.h"

namespace figure_testing {

namespace puppet = vessik::puppet;

// A part whose motions have the lengths the test gives; every operation the
// figure calls is written to `calls` as "play RUN", "times RUN 0.5 1",
// "from RUN 0.25", "stop", "advance 0.1", "place 128" (the colour's alpha).
class recording_part_t final : public puppet::holder_t {
public:
    double motion_length_any(const std::string& name) override { return motion_length(name); }
    double motion_length(const std::string& name) override {
        const auto found = lengths.find(name);
        return found == lengths.end() ? 0.0 : found->second;
    }
    bool play(const std::string& name, bool random_start) override {
        calls.push_back("play " + name + (random_start ? " random" : ""));
        return playing = lengths.contains(name);
    }
    bool play_from(const std::string& name, double start) override {
        calls.push_back("from " + name + " " + Number(start));
        return playing = lengths.contains(name);
    }
    bool play_times(const std::string& name, double start, std::int32_t count) override {
        calls.push_back("times " + name + " " + Number(start) + " " + std::to_string(count));
        return playing = lengths.contains(name);
    }
    void stop() override {
        calls.push_back("stop");
        playing = false;
    }
    std::uint32_t step_rate() const override { return rate; }
    void advance(double dt) override { advances.push_back(dt); }
    void place(const vessik::render::view_record_t*, const gpu::Vector3& position,
               const gpu::Vector3& scale, float, float, float, std::uint32_t colour) override {
        placed_colours.push_back(colour);
        placed_position = position;
        placed_scale = scale;
    }
    std::unique_ptr<puppet::locater_t> make_frame_locater(std::weak_ptr<const void>,
                                                          const std::string& name) override;
    std::unique_ptr<puppet::holder_t> clone() const override {
        auto copy = std::make_unique<recording_part_t>();
        copy->lengths = lengths;
        return copy;
    }

    static std::string Number(double value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

    std::map<std::string, double> lengths;
    std::map<std::string, gpu::Vector3> frames;  // named frames and where they are
    std::uint32_t rate = 0;
    std::vector<std::string> calls;
    std::vector<double> advances;
    std::vector<std::uint32_t> placed_colours;
    gpu::Vector3 placed_position, placed_scale;
};

// A frame that stays where it is.
class fixed_locater_t final : public puppet::locater_t {
public:
    explicit fixed_locater_t(const gpu::Vector3& at)
        : matrix_(gpu::MatrixTranslation(at.x, at.y, at.z)) {}
    const gpu::Matrix* matrix() override { return &matrix_; }
    gpu::Vector3 position() override { return gpu::Vec3TransformCoord({}, matrix_); }
    gpu::Vector3 forward() override { return gpu::Vec3TransformNormal({0, 0, -1}, matrix_); }
    gpu::Vector3 scale() override { return {1, 1, 1}; }
    gpu::Quaternion rotation() override { return {}; }
    gpu::Vector3 translation() override { return position(); }
    bool decompose(gpu::Vector3& s, gpu::Quaternion& r, gpu::Vector3& t) override {
        s = scale();
        r = rotation();
        t = translation();
        return true;
    }
    std::unique_ptr<puppet::locater_t> clone() const override {
        return std::make_unique<fixed_locater_t>(*this);
    }

private:
    gpu::Matrix matrix_;
};

inline std::unique_ptr<puppet::locater_t> recording_part_t::make_frame_locater(
    std::weak_ptr<const void>, const std::string& name) {
    const auto found = frames.find(name);
    if (found == frames.end()) return nullptr;
    return std::make_unique<fixed_locater_t>(found->second);
}

class FigureTest : public PartsTest {
protected:
    // The figure data of the following figures: `json` encoded as the
    // "btPuppet" data file.
    void WritePuppet(const std::string& json) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(json_to_doc(json, {}, bytes, error)) << error;
        AddFile("data\\btPuppet.dat", bytes);
    }

    // A figure over a recording part, with the data of kind "E" figure
    // ".EFFECT_<number>" and no idle motions.
    static std::shared_ptr<puppet::implement_t> MakeFigure(std::unique_ptr<recording_part_t> part,
                                                           std::int32_t number = 1) {
        return std::make_shared<puppet::implement_t>(nullptr, number, 1.0f, std::move(part));
    }
    static recording_part_t& Part(puppet::implement_t& figure) {
        return static_cast<recording_part_t&>(*figure.holder);
    }
};

}  // namespace figure_testing
