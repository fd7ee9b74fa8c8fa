// Reference-counted effect files, the list of every loaded effect (so that a
// device reset can tell them) and the one effect that is current between
// Begin and End.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/effect.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

class D3DEffect {
public:
    std::int32_t references = 1;
    std::string file_name;     // empty when none
    std::string display_name;  // file-name part; "(no name)" in logs when empty
    gpu::Ref<gpu::Effect> effect;

    D3DEffect();
    D3DEffect(const D3DEffect&) = delete;
    D3DEffect& operator=(const D3DEffect&) = delete;

    void AddRef() { ++references; }
    void Release();
    gpu::Hresult Load(const char* file_name);
    gpu::Hresult Begin();
    gpu::Hresult End();

private:
    ~D3DEffect();
    const char* LogName() const { return display_name.empty() ? nullptr : display_name.c_str(); }
};

gpu::Hresult LoadEffectByName(D3DEffect** out, const char* file_name);
D3DEffect* FindEffectByName(const char* file_name);
// The effect between Begin and End, or null.
D3DEffect* current_effect();

void LoseAllEffects();
gpu::Hresult ResetAllEffects();
void ReleaseAllEffects();
std::size_t effect_list_size();
