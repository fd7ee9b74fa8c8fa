/*
 * Loads effects from text on a device over a recording back end and checks what they do to that
 * device. The fixture builds back end, device and effect anew for each test, and Make turns a text
 * into the effect or into error lines. A pass takes effect between BeginPass and EndPass, inside
 * Begin and End, so states and programs must be read from the device there. Linked programs are
 * held per device, which lets the later tests count them and compare their pointers across
 * effects.
 */
#include "platform/gpu/effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"

namespace gpu {
namespace {

constexpr char kEffect[] = R"(effect 1
// A tinted draw.
parameter float4x4 mWVP
parameter float4 tint = 1, 0.5, 0.25, 1
parameter texture base
shader vs <<END
#version 330 core
uniform mat4 mWVP;
void main() { gl_Position = SolvenkClip(mWVP * vec4(a_position.xyz, 1.0)); }
END
technique Tinted
pass P0
state AlphaBlendEnable true
state SrcBlend SrcAlpha
sampler 0 MinFilter Linear
vertex use vs
fragment <<END
#version 330 core
uniform vec4 tint;
out vec4 colour;
void main() { colour = tint; }
END
)";

class EffectTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes the test framework skip the test body, so the tests use device_
    // without checking it.
    void SetUp() override {
        backend_ = std::make_shared<RecordingBackend>();
        Direct3D::Create(backend_, d3d_.Put());
        PresentParameters params;
        params.back_buffer_width = params.back_buffer_height = 8;
        ASSERT_EQ(d3d_->CreateDeviceEx(0, kDevTypeHal, nullptr, 0, &params, nullptr, device_.Put()),
                  kOk);
    }

    // The name "tint.fx" is what error lines begin with, so the expected texts in
    // ErrorsNameTheLine depend on it.
    Hresult Make(const std::string& text, std::string* errors) {
        return Effect::Create(device_.Get(), text.data(), std::uint32_t(text.size()), "tint.fx", 0,
                              effect_.Put(), errors);
    }

    // The test keeps its own pointer to the back end so that it can switch compile errors on after
    // the device exists.
    std::shared_ptr<RecordingBackend> backend_;
    Ref<Direct3D> d3d_;
    Ref<Device> device_;
    Ref<Effect> effect_;
};

TEST_F(EffectTest, PassStatesApplyAndAreRestoredAtEnd) {
    std::string errors;
    ASSERT_EQ(Make(kEffect, &errors), kOk) << errors;
    // The technique is declared as "Tinted"; finding "tinted" shows that case is ignored.
    EXPECT_TRUE(effect_->HasTechnique("tinted"));
    EXPECT_EQ((*effect_->GetValues("tint"))[1], 0.5f);
    std::uint32_t passes = 0;
    ASSERT_EQ(effect_->Begin(&passes, 0), kOk);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(effect_->BeginPass(0), kOk);
    EXPECT_EQ(device_->state().render[kRsAlphaBlendEnable], 1u);
    EXPECT_EQ(device_->state().sampler[0][kSampMinFilter], kTexFLinear);
    EXPECT_NE(device_->state().program.program, nullptr);
    effect_->EndPass();
    effect_->End();
    // The values from before Begin are back: blending off, source blend One and no program.
    EXPECT_EQ(device_->state().render[kRsAlphaBlendEnable], 0u);
    EXPECT_EQ(device_->state().render[kRsSrcBlend], kBlendOne);
    EXPECT_EQ(device_->state().program.program, nullptr);
}

TEST_F(EffectTest, ErrorsNameTheLine) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"effect 2\n", "tint.fx(1): error: the file must begin with \"effect 1\""},
        {"effect 1\ntechnique T\npass P\nstate Foo 1\n",
         "tint.fx(4): error: unknown render state 'Foo'"},
        {"effect 1\ntechnique T\npass P\nvertex <<END\nvoid main(){}\n",
         "tint.fx(4): error: no closing 'END'"},
        {"effect 1\nparameter half x\n", "tint.fx(2): error: unknown parameter type 'half'"},
        {"effect 1\nvariant Kind\n", "tint.fx(2): error: usage: variant <name> = <integer>"},
        {"effect 1\nvariant Kind = 1.5\n", "tint.fx(2): error: bad value '1.5'"},
        {"effect 1\nparameter int Kind\nvariant Kind = 1\n",
         "tint.fx(3): error: parameter 'Kind' is declared twice"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Make(c.text, &errors), kErrInvalidData);
        EXPECT_EQ(errors.substr(0, errors.find('\n')), c.expected);
    }
    // The sources are now well formed, so the refusal comes from the back end, and its message
    // must appear somewhere in the errors.
    backend_->set_compile_error("0:3(1): error: syntax error");
    std::string errors;
    EXPECT_EQ(Make(kEffect, &errors), kErrInvalidData);
    EXPECT_NE(errors.find("0:3(1): error: syntax error"), std::string::npos);
}

TEST_F(EffectTest, SetValueCopiesRawWordsByTheParameterKind) {
    std::string errors;
    const std::string text =
        std::string(kEffect) + "parameter float4 record[2]\nparameter int counts[2]\n";
    ASSERT_EQ(Make(text, &errors), kOk) << errors;
    // A structure's integer word keeps its bits in a float parameter.
    const std::uint32_t words[5] = {0x7FFFFFFFu, 0x3F800000u, 0x40000000u, 3, 0xFFFFFFFFu};
    // Five words fill 20 of the 32 bytes of float4 record[2], so record[5] is the first element
    // untouched. The first word is a NaN as a float, hence the check of its bits; converting it as
    // a number would lose them.
    ASSERT_EQ(effect_->SetValue("record", words, sizeof words), kOk);
    const std::vector<float>& record = *effect_->GetValues("record");
    std::uint32_t first;
    std::memcpy(&first, &record[0], sizeof first);
    EXPECT_EQ(first, 0x7FFFFFFFu);
    EXPECT_EQ(record[1], 1.0f);
    EXPECT_EQ(record[2], 2.0f);
    EXPECT_EQ(record[5], 0.0f) << "bytes past the value are left alone";
    // An int parameter converts its words to float instead of keeping their bits. counts has two
    // elements, so the third value, 99, is dropped and the call still succeeds.
    const std::int32_t ints[3] = {7, -2, 99};
    ASSERT_EQ(effect_->SetValue("counts", ints, sizeof ints), kOk);
    EXPECT_EQ(*effect_->GetValues("counts"), (std::vector<float>{7, -2}));
    EXPECT_EQ(effect_->SetValue("base", ints, 4), kErrInvalidCall);
    EXPECT_EQ(effect_->SetValue("missing", ints, 4), kErrInvalidCall);
}

// Two techniques whose passes have the same sources, and a third whose
// fragment program differs; "Shade" is a variant the programs see.
constexpr char kSharedSources[] = R"(effect 1
variant Shade = 0
shader vs <<END
#version 330 core
void main() { gl_Position = SolvenkClip(vec4(a_position.xyz, 1.0)); }
END
shader fs <<END
#version 330 core
out vec4 colour;
void main() { colour = vec4(float(Shade)); }
END
technique First
pass P0
vertex use vs
fragment use fs
technique Second
pass P0
state AlphaBlendEnable true
vertex use vs
fragment use fs
technique Other
pass P0
vertex use vs
fragment <<END
#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0 - float(Shade)); }
END
)";

// The program pass 0 of `technique` draws with for the value of "Shade".
NativeProgram* ProgramOf(Effect* effect, const char* technique, std::int32_t shade,
                         const Device& device) {
    // Technique and variant are set before Begin, and the pointer is read inside the pass because
    // End takes the program off the device. Callers only compare the pointer.
    effect->SetTechnique(technique);
    effect->SetInt("Shade", shade);
    effect->Begin(nullptr, 0);
    effect->BeginPass(0);
    NativeProgram* program = device.state().program.program;
    effect->EndPass();
    effect->End();
    return program;
}

TEST_F(EffectTest, PassesWithTheSameSourcesAndVariantValuesShareOneProgram) {
    std::string errors;
    ASSERT_EQ(Make(kSharedSources, &errors), kOk) << errors;
    // The same text under another file name, on the same device: the name must not keep programs
    // apart.
    Ref<Effect> again;
    ASSERT_EQ(
        Effect::Create(device_.Get(), kSharedSources, std::uint32_t(sizeof kSharedSources - 1),
                       "again.fx", 0, again.Put(), &errors),
        kOk)
        << errors;
    NativeProgram* first = ProgramOf(effect_.Get(), "First", 0, *device_);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ProgramOf(effect_.Get(), "Second", 0, *device_), first)
        << "states differ, sources do not";
    EXPECT_EQ(ProgramOf(again.Get(), "First", 0, *device_), first)
        << "another effect of the same text";
    EXPECT_NE(ProgramOf(effect_.Get(), "Other", 0, *device_), first) << "another fragment program";
    // The sources and the loaded value: two programs, one each.
    EXPECT_EQ(device_->effect_programs().size(), 2u);

    NativeProgram* shaded = ProgramOf(effect_.Get(), "First", 1, *device_);
    EXPECT_NE(shaded, first) << "another variant value";
    EXPECT_EQ(ProgramOf(effect_.Get(), "Second", 1, *device_), shaded);
    EXPECT_EQ(ProgramOf(again.Get(), "Second", 1, *device_), shaded);
    EXPECT_EQ(ProgramOf(effect_.Get(), "First", 0, *device_), first) << "back to the loaded value";
    // Two programs for Shade 0 and one for Shade 1. "Other" was not drawn with 1, so no program
    // was made for it.
    EXPECT_EQ(device_->effect_programs().size(), 3u);
}

// A failed link must leave no entry behind, or the second load of the same text would find it
// instead of linking again.
TEST_F(EffectTest, AProgramThatFailsIsNotSharedAndTheNextLoadLinksAnew) {
    backend_->set_compile_error("0:1(1): error: out of luck");
    std::string errors;
    EXPECT_EQ(Make(kEffect, &errors), kErrInvalidData);
    EXPECT_EQ(device_->effect_programs().size(), 0u);
    backend_->set_compile_error("");
    ASSERT_EQ(Make(kEffect, &errors), kOk) << errors;
    EXPECT_EQ(device_->effect_programs().size(), 1u);
}

}  // namespace
}  // namespace gpu
