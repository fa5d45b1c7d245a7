/*
 * Sets up and tears down the renderer. Create loads the vertex shader variants of every shader
 * kind, and the pixel shader of each kind whose table row names one, from a shader archive. It
 * also reseeds the random generator, registers the "system" name and makes a sound effect manager
 * when a sound manager is given, then lets the scene hooks add effects. Release undoes this:
 * effects, sounds and instances go first, the device last.
 */
#include "render3d/L3DRenderer.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "foundation/DSjisText.h"
#include "foundation/pack/DMFile.h"
#include "render3d/L3DAnimInstMat.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/device/scene_hooks.h"
#include "render3d/diagnostics/diagnostics.h"
#include "sound/DsndManager.h"
#include "sound/LSeManager.h"

using mirel::DFile;
using mirel::DSjis;
using mirel::rcptr;

namespace {

// Only seeds construction, so the generator is defined before Create; Create reseeds it from
// timeSource.
constexpr uint32_t kConstructionSeed = 4357;

uint32_t calendarSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

// False when the seek or the four-byte read fails, as well as on other bytes than "DMF ".
bool hasArchiveMagic(DFile& file) {
    char magic[4] = {};
    return file.Seek(0, mirel::DDataOverride::SeekBegin) && file.Read(magic, 4) == 4 &&
           std::memcmp(magic, "DMF ", 4) == 0;
}

}  // namespace

// Assignable, so the seed Create uses can be fixed instead of the calendar seconds.
L3DRenderer::TimeSource L3DRenderer::timeSource = calendarSeconds;

L3DRenderer::L3DRenderer() { L3DRandom::Seed(kConstructionSeed, random); }

L3DRenderer::~L3DRenderer() { Release(); }

void L3DRenderer::Create(const rcptr<L3DDevice>& deviceHandle,
                         const rcptr<mirel::DsndManager>& soundManagerHandle, DFile& archive) {
    _CreateCore(deviceHandle, soundManagerHandle, archive);
    if (l3dSceneHooks().createEffects) l3dSceneHooks().createEffects(*this);
}

// The archive is only read while this runs: shaders are built from its members and nothing keeps
// it afterwards.
void L3DRenderer::_CreateCore(const rcptr<L3DDevice>& deviceHandle,
                              const rcptr<mirel::DsndManager>& soundManagerHandle, DFile& file) {
    device = deviceHandle;
    frameRate = FrameRate;
    soundManager = soundManagerHandle;
    L3DRandom::Seed(timeSource(), random);
    spareMatrix = LMat::Identity();
    fogEnable = 0;
    // Cleared before systemNnid is added at the end, so a second Create starts from an empty name
    // table.
    names = LResManager();

    mirel::DMFile archive;
    if (!archive.Open(file)) {
        // An archive whose directory does not read (cut short, or written for another reader)
        // is named; anything else is no shader set at all.
        if (hasArchiveMagic(file))
            l3dError(DSjis<"ファイル \"%s\" を読み込めませんでした。">(), file.GetPath());
        l3dError("%s", DSjis<"[L3DRenderer::Create] レンダリングシェーダファイルが開けない">());
    }
    // Vertex shaders are kept flat at kind * kL3DShaderVariants + variant; with 4 variants, kind 2
    // variant 1 lands at index 9, the same index Release and _SelectVShader use.
    for (int32_t kind = 0; kind < kL3DShaderKinds; ++kind) {
        const L3DShaderKindRow& row = kL3DShaderTable[kind];
        vsBaseConstants[kind] = row.baseConstants;
        vsConstantsPerWeight[kind] = row.constantsPerWeight;
        for (int32_t variant = 0; variant < kL3DShaderVariants; ++variant) {
            DFile member;
            if (!archive.OpenData(member, l3dShaderMemberName(kind, variant).c_str()))
                l3dError(
                    DSjis<"[L3DRenderer::Create] レンダリングシェーダファイル\"%s\"が開けない">(),
                    row.name);
            vertexShaders[kind * kL3DShaderVariants + variant] = device->CreateVShader(member);
        }
    }
    for (int32_t kind = 0; kind < kL3DShaderKinds; ++kind) {
        const char* name = kL3DShaderTable[kind].pixelShader;
        // A kind without a pixel shader name loads nothing; its pixelShaders entry keeps whatever
        // it held.
        if (!name) continue;
        DFile member;
        if (!archive.OpenData(member, name))
            l3dError(DSjis<"[L3DRenderer::Create] ピクセルシェーダファイル\"%s\"が開けない">(),
                     name);
        pixelShaders[kind] = device->CreatePShader(member);
    }

    defaultOption.shaderType = L3DShaderNormal;
    defaultOption.blendType = 0;
    defaultOption.edgeWidth = 0.0f;
    systemNnid = names.AddNnid("system");
    // Without a sound manager no effect manager exists, and _StopVoices then does nothing.
    if (soundManager)
        seManager =
            std::make_unique<mirel::LSeManager>(soundManager.Get(), static_cast<float>(frameRate));
}

void L3DRenderer::Release() {
    effectManager.Reset();
    seManager.reset();
    // An instance's release takes it out of the list; one that stays is unlinked here, so
    // that the walk always ends.
    while (rcptr<L3DObjectInstance> first = instances._GetFirstRef()) {
        if (instanceRelease) instanceRelease(*first);
        // When the callback already took the instance out, the head has changed and nothing more
        // is erased here.
        if (instances._GetFirstRef() == first) instances.Erase(instances._GetFirstNode());
    }
    names = LResManager();
    systemNnid = nullptr;
    zsd.Release();
    skinPositions.Free();
    skinMatrices.Free();
    alphaRecords.Release();
    boneMatrices.Free();
    for (int32_t kind = 0; kind < kL3DShaderKinds; ++kind) {
        for (int32_t variant = 0; variant < kL3DShaderVariants; ++variant)
            vertexShaders[kind * kL3DShaderVariants + variant].Reset();
        pixelShaders[kind].Reset();
    }
    soundManager.Reset();
    device.Reset();
}

// Removes only the first entry holding this address; an unknown instance leaves the list as it is.
void L3DRenderer::ReleaseObjectInstance(const L3DObjectInstance* instance) {
    for (auto it = instances._GetFirstNode(); it != instances._GetEndNode(); it = it.Next()) {
        if (it.GetRef().Get() == instance) {
            instances.Erase(it);
            return;
        }
    }
}

rcptr<L3DObjectInstance> L3DRenderer::CreateObjectInstance(const rcptr<L3DObjectData>& model,
                                                           const L3DTextureContext& context) {
    assert(l3dSceneHooks().createInstance && "render3d_scene registers the instance step");
    return l3dSceneHooks().createInstance(*this, model, context);
}

void L3DRenderer::StopAll() {
    _StopVoices();
    // Effects are stopped only when an effect manager exists and the scene registered a stop step.
    if (effectManager && l3dSceneHooks().stopEffects) l3dSceneHooks().stopEffects(*this);
}

void L3DRenderer::_StopVoices() {
    if (!seManager) return;
    // Ends only because each _StopVoice takes the voice off the playing list; otherwise the same
    // head would return for ever.
    while (mirel::LSeManager::_VOICEINFO* voice = seManager->_GetPlayingHead())
        seManager->_StopVoice(voice);
}

rcptr<L3DTexture> L3DRenderer::GetTexture(uint32_t pack, const char* name, bool mip,
                                          const char* found) {
    // The device's texture cache is keyed by pack and name: pack 3 and "a.bmp" give "3/a.bmp",
    // found first and created under that key only when missing.
    const std::string key = std::to_string(pack) + "/" + name;
    rcptr<L3DTexture> texture = device->FindTexture(key.c_str());
    if (texture) return texture;
    return device->CreateTexturePack(key.c_str(), pack, name, mip, found);
}

void L3DRenderer::BindDefaultMaterial(L3D_ANIMINST_MAT& material) {
    // Points at the renderer's own defaultOption without owning it, so the material must not be
    // drawn after the renderer is gone.
    material.option = rcptr<L3D_RENDERER_SHADEROPT>::NonOwning(&defaultOption);
    material.texture1.Reset();
    material.texture2.Reset();
    material.texture3.Reset();
}

void L3DRenderer::_SelectVShader(int32_t kind, int32_t variant) {
    // Whether vertices are processed in software is chosen per kind and variant from the device
    // flags and its vertex shader constant limit; an empty shader binds null.
    const bool software = l3dUseSoftwareVertexProcessing(
        device->flags(), device->caps().MaxVertexShaderConst, kind, variant);
    const rcptr<L3DVShader>& shader = vertexShader(kind, variant);
    device->SetVShader(software ? 1 : 0, shader ? shader->shader : nullptr);
}
