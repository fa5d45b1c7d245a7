/*
 * Caches Direct3D render, sampler, texture-stage and texture states. The Set* methods check the
 * index and store a wanted value in a table row; only ApplyStates passes changed rows on to the
 * device, along with the vertex format. _InitStateTables fills each table once with its supported
 * rows and defaults. _InitStates pushes every row to the device and clears shader, stream and
 * index bindings, and Restore repeats it after a reset. The shader, stream and index setters
 * compare with the cached binding and skip the device call when nothing changed.
 */
#include <cassert>

#include "foundation/DSjisText.h"
#include "platform/d3d9/api/state_store.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/diagnostics/diagnostics.h"

using mirel::DSjis;
using namespace platform::d3d9;

namespace {

// The render states the cache supports: every state of the device but these two.
bool cacheLeavesOut(uint32_t state) {
    return state == D3DRS_POINTSIZE || state == D3DRS_DEBUGMONITORTOKEN;
}

// The cache's defaults: the device's documented ones, except these three.
uint32_t cacheDefault(const RenderStateDefault& entry) {
    switch (entry.state) {
    case D3DRS_ZENABLE:
        return D3DZB_TRUE;
    case D3DRS_CULLMODE:
        return D3DCULL_CW;
    case D3DRS_LIGHTING:
        return FALSE;
    default:
        return entry.value;
    }
}
// How many states that leaves.
[[maybe_unused]] constexpr uint32_t kCachedRenderStates = 101;

// Indexed by sampler state. Index 0 is never read, since the sampler loop starts at 1.
constexpr uint32_t kSamplerDefaults[L3DDevice::SamplerStateCount] = {
    0, 3, 3, 3, 0, 2, 2, 2, 0xBFC00000 /* -1.5 */, 0, 1, 0, 0, 0};

// Texture-stage defaults for stage 0; `supported` marks the rows that may be set.
struct StageDefault {
    uint32_t state;
    uint32_t value;
};
// Only these stage states get supported rows; SetStateTexStage rejects all others.
constexpr StageDefault kStageDefaults[] = {
    {1, 4},  {2, 2},  {3, 1},  {4, 4},  {5, 2},  {6, 1},  {7, 0},  {8, 0},  {9, 0},
    {10, 0}, {11, 0}, {22, 0}, {23, 0}, {24, 0}, {26, 1}, {27, 1}, {28, 1}, {32, 0},
};

}  // namespace

void L3DDevice::SetStateRender(uint32_t state, uint32_t value) {
    // An index beyond the table is reported through l3dError. A row that is in range but
    // unsupported gets the second message.
    if (state >= RenderStateCount)
        l3dError("%s", DSjis<"[L3DDevice::SetStateRender] サポート外のレンダーステート">());
    auto& row = renderStates_.rows[state];
    if (!(row.flags & row.Supported))
        l3dError("%s", DSjis<"[L3DDevice::SetStateRender] サポート外のレンダーステート2">());
    // Only the table changes here; the device sees the value on the next ApplyStates.
    renderStates_.record(row, value);
}

void L3DDevice::SetStateSampler(uint32_t sampler, uint32_t state, uint32_t value) {
    if (sampler >= StageCount)
        l3dError("%s", DSjis<"[L3DDevice::SetStateSampler] サポート外のテクスチャ番号">());
    if (state >= SamplerStateCount)
        l3dError("%s", DSjis<"[L3DDevice::SetStateSampler] サポート外のサンプラーステート">());
    // Rows are laid out sampler by sampler: sampler 2, state 3 sits at 2 * SamplerStateCount + 3.
    auto& row = samplerStates_.rows[sampler * SamplerStateCount + state];
    if (!(row.flags & row.Supported))
        l3dError("%s", DSjis<"[L3DDevice::SetStateSampler] サポート外のサンプラーステート2">());
    samplerStates_.record(row, value);
}

void L3DDevice::SetStateTexStage(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= StageCount)
        l3dError("%s", DSjis<"[L3DDevice::SetStateTexStage] サポート外のテクスチャ番号">());
    if (state >= StageStateCount)
        l3dError("%s",
                 DSjis<"[L3DDevice::SetStateTexStage] サポート外のテクスチャステージステート">());
    auto& row = stageStates_.rows[stage * StageStateCount + state];
    if (!(row.flags & row.Supported))
        l3dError("%s",
                 DSjis<"[L3DDevice::SetStateTexStage] サポート外のテクスチャステージステート2">());
    stageStates_.record(row, value);
}

void L3DDevice::SetStateTexture(uint32_t stage, IDirect3DBaseTexture9* texture) {
    if (stage >= StageCount)
        l3dError("%s", DSjis<"[L3DDevice::SetStateTexture] 不正なテクスチャ番号">());
    auto& row = textureStates_.rows[stage];
    if (!(row.flags & row.Supported))
        l3dError("%s", DSjis<"[L3DDevice::SetStateTexture] サポート外のテクスチャ2">());
    // The texture pointer is kept only in the cache row and reaches the device on ApplyStates.
    textureStates_.record(row, texture);
}

void L3DDevice::ApplyStates() {
    // Tables are flushed in this order with textures last. The vertex format follows, and only if
    // it differs from the one last sent.
    renderStates_.flush([&](const auto& row) {
        device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(row.state), row.value);
    });
    samplerStates_.flush([&](const auto& row) {
        device_->SetSamplerState(row.unit, static_cast<D3DSAMPLERSTATETYPE>(row.state), row.value);
    });
    stageStates_.flush([&](const auto& row) {
        device_->SetTextureStageState(row.unit, static_cast<D3DTEXTURESTAGESTATETYPE>(row.state),
                                      row.value);
    });
    textureStates_.flush([&](const auto& row) { device_->SetTexture(row.unit, row.value); });
    if (wantedFvf_ != appliedFvf_) {
        appliedFvf_ = wantedFvf_;
        device_->SetFVF(appliedFvf_);
    }
}

void L3DDevice::ResetStates() {
    // Puts the defaults in as wanted values; nothing reaches the device until ApplyStates.
    renderStates_.resetToDefaults();
    samplerStates_.resetToDefaults();
    stageStates_.resetToDefaults();
    textureStates_.resetToDefaults();
    wantedFvf_ = DefaultFvf;
}

void L3DDevice::_InitStateTables() {
    // Clearing first leaves every row unsupported unless a loop below marks it.
    renderStates_ = {};
    samplerStates_ = {};
    stageStates_ = {};
    textureStates_ = {};
    uint32_t cached = 0;
    for (const RenderStateDefault& entry : renderStateDefaults()) {
        if (cacheLeavesOut(entry.state)) continue;
        auto& row = renderStates_.rows[entry.state];
        row.flags = row.Supported;
        row.state = entry.state;
        row.defaultValue = cacheDefault(entry);
        ++cached;
    }
    // Checks that the leave-out list and the render-state default list still agree in size.
    assert(cached == kCachedRenderStates);
    for (uint32_t unit = 0; unit < StageCount; ++unit) {
        for (uint32_t state = 1; state < SamplerStateCount; ++state) {
            auto& row = samplerStates_.rows[unit * SamplerStateCount + state];
            row.flags = row.Supported;
            row.unit = unit;
            row.state = state;
            row.defaultValue = kSamplerDefaults[state];
        }
        for (const StageDefault& entry : kStageDefaults) {
            auto& row = stageStates_.rows[unit * StageStateCount + entry.state];
            row.flags = row.Supported;
            row.unit = unit;
            row.state = entry.state;
            row.defaultValue = entry.value;
            // Past unit 0, states 1 and 4 default to 1 instead. State 11 defaults to the unit's
            // own number, so unit 3 gets 3.
            if (unit != 0 && (entry.state == 1 || entry.state == 4)) row.defaultValue = 1;
            if (entry.state == 11) row.defaultValue = unit;
        }
        auto& texture = textureStates_.rows[unit];
        texture.flags = texture.Supported;
        texture.unit = unit;
    }
    // Pushes the new defaults to the device straight away.
    _InitStates();
}

void L3DDevice::_InitStates() {
    // Unlike ApplyStates, every supported row is sent, so the device matches the cache after
    // creation or Reset.
    renderStates_.initialise([&](const auto& row) {
        device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(row.state), row.value);
    });
    samplerStates_.initialise([&](const auto& row) {
        device_->SetSamplerState(row.unit, static_cast<D3DSAMPLERSTATETYPE>(row.state), row.value);
    });
    stageStates_.initialise([&](const auto& row) {
        device_->SetTextureStageState(row.unit, static_cast<D3DTEXTURESTAGESTATETYPE>(row.state),
                                      row.value);
    });
    textureStates_.initialise([&](const auto& row) { device_->SetTexture(row.unit, nullptr); });
    // Wanted and applied are set equal because SetFVF is sent right here.
    wantedFvf_ = appliedFvf_ = DefaultFvf;
    device_->SetFVF(DefaultFvf);
    vertexShader_ = nullptr;
    device_->SetVertexShader(nullptr);
    softwareVertexProcessing_ = 0;
    device_->SetSoftwareVertexProcessing(FALSE);
    pixelShader_ = nullptr;
    device_->SetPixelShader(nullptr);
    streamSource_ = nullptr;
    device_->SetStreamSource(0, nullptr, 0, 0);
    indices_ = nullptr;
    device_->SetIndices(nullptr);
}

void L3DDevice::SetVShader(uint8_t software, IDirect3DVertexShader9* shader) {
    // The processing mode is compared apart from the shader, so it still changes when the shader
    // stays the same.
    if (software != softwareVertexProcessing_) {
        softwareVertexProcessing_ = software;
        device_->SetSoftwareVertexProcessing(software);
    }
    if (shader == vertexShader_) return;
    // Between fixed-function and shader processing the vertex format must be sent again.
    if ((shader == nullptr) != (vertexShader_ == nullptr)) appliedFvf_ = wantedFvf_ == 0 ? 1 : 0;
    vertexShader_ = shader;
    device_->SetVertexShader(shader);
}

void L3DDevice::SetPShader(IDirect3DPixelShader9* shader) {
    if (shader == pixelShader_) return;
    pixelShader_ = shader;
    device_->SetPixelShader(shader);
}

void L3DDevice::SetStreamSource(IDirect3DVertexBuffer9* buffer, uint32_t stride) {
    if (buffer == streamSource_) return;
    streamSource_ = buffer;
    device_->SetStreamSource(0, buffer, 0, stride);
}

void L3DDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    if (buffer == indices_) return;
    indices_ = buffer;
    device_->SetIndices(buffer);
}

void L3DDevice::DrawTriangles(const void* vertices, uint32_t triangleCount) {
    // Draw-from-memory calls leave the device's stream 0 and index buffer unset, so the cache is
    // cleared to match. Otherwise a later SetStreamSource or SetIndices with the old buffer would
    // be skipped.
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangleCount, vertices, 56);
    streamSource_ = nullptr;
    indices_ = nullptr;
}

void L3DDevice::DrawIndexedUP(uint32_t stride, D3DPRIMITIVETYPE type, uint32_t vertexCount,
                              uint32_t primitiveCount, const uint16_t* indices,
                              const void* vertices) {
    device_->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitiveCount, indices, D3DFMT_INDEX16,
                                    vertices, stride);
    streamSource_ = nullptr;
    indices_ = nullptr;
}

void L3DDevice::SetVSConstants(uint32_t registerCount, uint32_t firstRegister, const float* data) {
    // The arguments are reordered, since the device takes the first register before the data and
    // the count.
    device_->SetVertexShaderConstantF(firstRegister, data, registerCount);
}

void L3DDevice::DrawIndexed(uint32_t primitiveCount, D3DPRIMITIVETYPE type, uint32_t vertexCount) {
    // Draws from the bound index and stream buffers, with no base-vertex or start-index offset.
    device_->DrawIndexedPrimitive(type, 0, 0, vertexCount, 0, primitiveCount);
}
