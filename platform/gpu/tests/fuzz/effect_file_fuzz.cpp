// Feeds arbitrary bytes to the effect-file reader on the recording device.
// An effect that loads is then driven through every technique and pass, and
// every name the text declares is set with short, exact and long arrays, so
// that a parameter's storage is checked against what its declaration made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpu/direct3d.h"
#include "platform/gpu/effect.h"
#include "platform/gpu/tests/fuzz/recording_device.h"

namespace {

// The second word of every "technique" line and the third of every
// "parameter" line, as the reader would see them (array sizes cut off).
void DeclaredNames(const std::string& text, std::vector<std::string>* techniques,
                   std::vector<std::string>* parameters) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; words.size() < 3 && in >> w;) words.push_back(w);
        if (words.size() >= 2 && words[0] == "technique") techniques->push_back(words[1]);
        if (words.size() >= 3 && words[0] == "parameter")
            parameters->push_back(words[2].substr(0, words[2].find('[')));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0xFFFFFFFFu) return 0;
    gpu::Device* device = fuzz_testing::RecordingDevice();
    gpu::Ref<gpu::Effect> effect;
    std::string errors;
    if (gpu::Failed(gpu::Effect::Create(device, data, std::uint32_t(size), "fuzz.fx", 0,
                                        effect.Put(), &errors))) {
        if (errors.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> techniques, parameters;
    DeclaredNames(text, &techniques, &parameters);

    static const std::vector<gpu::Matrix> matrices(70);
    const float* floats = &matrices[0].m[0][0];
    for (const std::string& name : parameters) {
        for (std::uint32_t count : {0u, 1u, 4u, 16u, 17u, 16u * 70u}) {
            effect->SetFloatArray(name.c_str(), floats, count);
        }
        effect->SetMatrixArray(name.c_str(), matrices.data(), 70);
        effect->SetInt(name.c_str(), 7);
        effect->SetTexture(name.c_str(), nullptr);
        if (const std::vector<float>* values = effect->GetValues(name.c_str())) {
            volatile float sum = 0;
            for (float v : *values) sum = sum + v;
        }
    }
    techniques.push_back("");  // the current technique after loading
    for (const std::string& name : techniques) {
        if (!name.empty() && gpu::Failed(effect->SetTechnique(name.c_str()))) continue;
        std::uint32_t passes = 0;
        if (gpu::Failed(effect->Begin(&passes, 0))) __builtin_trap();
        for (std::uint32_t pass = 0; pass <= passes; ++pass) {
            if (gpu::Succeeded(effect->BeginPass(pass))) {
                effect->CommitChanges();
                effect->EndPass();
            }
        }
        effect->End();
    }
    return 0;
}
