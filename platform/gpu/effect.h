// Effects: techniques of passes, each pass with its device states and a GLSL
// vertex and fragment program, and parameters set by name. Shaped after the
// D3DX effect interface; the file format is ours (docs/effect-format.md).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

namespace gpu {

class NativeProgram;

// Begin flags.
inline constexpr std::uint32_t kFxDoNotSaveState = 0x1;

class Effect : public Unknown {
public:
    // Parses and compiles an effect file. On failure `errors` receives the
    // messages, one per line, as "<source>(<line>): error: <text>".
    static Hresult Create(Device* device, const void* data, std::uint32_t size,
                          const char* source_name, std::uint32_t flags, Effect** effect,
                          std::string* errors);

    Hresult SetTechnique(const char* name);
    const std::string& technique() const;
    bool HasTechnique(const char* name) const;
    bool HasParameter(const char* name) const;

    Hresult SetFloat(const char* name, float value);
    Hresult SetInt(const char* name, std::int32_t value);
    Hresult SetBool(const char* name, std::int32_t value);
    Hresult SetVector(const char* name, const Vector4* value);
    Hresult SetMatrix(const char* name, const Matrix* value);
    Hresult SetFloatArray(const char* name, const float* values, std::uint32_t count);
    Hresult SetMatrixArray(const char* name, const Matrix* values, std::uint32_t count);
    Hresult SetTexture(const char* name, BaseTexture* texture);
    // Raw bytes, four to a value: float parameters take the words' bits as
    // they are (an integer word of a structure stays readable with
    // floatBitsToInt), int and bool parameters take them as 32-bit
    // integers. Bytes past the parameter's size and a last partial word are
    // left out; kErrInvalidCall for textures and unknown names.
    Hresult SetValue(const char* name, const void* data, std::uint32_t bytes);
    // The floats (ints as floats) of a parameter; null for an unknown name.
    const std::vector<float>* GetValues(const char* name) const;

    // Begin saves the states the technique's passes change (unless
    // kFxDoNotSaveState) and End puts them back.
    Hresult Begin(std::uint32_t* passes, std::uint32_t flags);
    Hresult BeginPass(std::uint32_t pass);
    Hresult CommitChanges();
    Hresult EndPass();
    Hresult End();
    bool begun() const { return begun_; }

    Hresult OnLostDevice();
    Hresult OnResetDevice();
    bool lost() const { return lost_; }

    struct StateSetting {
        bool sampler = false;
        std::uint32_t index = 0;  // sampler number
        std::uint32_t state = 0;
        std::uint32_t value = 0;
    };
    struct Pass {
        std::string name;
        std::vector<StateSetting> states;
        std::string vertex, fragment;
        // The program of the variants' values at load, compiled with the
        // effect; the others' compiled on first use (null where one failed:
        // the pass then draws with `program`). Shared with every pass of
        // the device whose sources and variant values are the same.
        std::shared_ptr<NativeProgram> program;
        std::map<std::vector<std::int32_t>, std::shared_ptr<NativeProgram>> variants;
    };
    struct Technique {
        std::string name;
        std::vector<Pass> passes;
    };

private:
    explicit Effect(Device* device);
    ~Effect() override;
    Hresult Compile(std::string* errors, const char* source_name);
    ShaderConstant* Find(const char* name);
    const ShaderConstant* Find(const char* name) const;
    void Apply(Pass& pass);
    // The values of the variant parameters, in the order declared.
    std::vector<std::int32_t> VariantKey() const;
    // The pass's program for the variants' current values.
    NativeProgram* ProgramOf(Pass& pass);
    Hresult CompileVariant(const Pass& pass, const std::vector<std::int32_t>& key,
                           std::shared_ptr<NativeProgram>* program, std::string* log);

    Ref<Device> device_;
    std::vector<Technique> techniques_;
    std::vector<ShaderConstant> parameters_;
    // Indices into parameters_ of the "variant" parameters: ints the
    // programs see as macros, so that a program leaves out the code its
    // values switch off. Each set of values has programs of its own.
    std::vector<std::size_t> variants_;
    std::vector<std::int32_t> loaded_key_;
    std::vector<Ref<BaseTexture>> texture_refs_;
    std::size_t current_ = 0;
    bool begun_ = false;
    std::int32_t pass_ = -1;
    bool lost_ = false;
    std::uint32_t begin_flags_ = 0;
    std::vector<StateSetting> saved_;

    friend class EffectParser;
};

}  // namespace gpu
