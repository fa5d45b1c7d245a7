/*
 * Vertex data laid out by an FVF code is read here. describeFvf walks the code's elements in their
 * fixed order, position, blend weights and indices, normal, point size, diffuse, specular and
 * texture coordinates, recording offsets and the stride. fetchFixedFunctionVertex uses those
 * offsets for fixed-function draws, while for shader draws locateShaderInput maps each declared
 * input to a source once and readShaderInputs then fills that register for a batch of vertices.
 */
#include "platform/d3d9/resources/vertex_format.h"

#include <cstring>

namespace platform::d3d9 {
namespace {

// The high 16 bits carry a two-bit coordinate size for each texture set, read by describeFvf.
constexpr DWORD kKnownFvfBits = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE |
                                D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK |
                                D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u;

float readFloat(const std::uint8_t* p) {
    float value;
    // memcpy reads from any byte offset without alignment or aliasing trouble.
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::uint32_t readWord(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Reads the values of vertices[0..count) into the rows, component c of vertex i to
// rows[c][i]: `read` puts each vertex's element (found `offset` bytes in) over (0, 0, 0, 1).
// One loop for each kind of element, and for each count of floats, so that reading a vertex
// takes no decision.
template <typename Read>
void eachVertex(const std::uint8_t* const vertices[], std::size_t count, int offset,
                float* const (&rows)[4], Read read) {
    for (std::size_t i = 0; i < count; ++i) {
        float value[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        read(vertices[i] + offset, value);
        for (int c = 0; c < 4; ++c) rows[c][i] = value[c];
    }
}

template <UINT Floats>
void readFloats(const std::uint8_t* const vertices[], std::size_t count, int offset,
                float* const (&rows)[4]) {
    eachVertex(vertices, count, offset, rows, [](const std::uint8_t* at, float(&value)[4]) {
        // Components past Floats keep their defaults, so a two-float texture coordinate reads (u,
        // v, 0, 1).
        for (UINT c = 0; c < Floats; ++c) value[c] = readFloat(at + 4 * c);
    });
}

// By the count of floats; none reads (0, 0, 0, 1), as an absent element does.
using RowReader = void (*)(const std::uint8_t* const[], std::size_t, int, float* const (&)[4]);
// Indexed by ShaderInputSource::floats, which locateShaderInput caps at 4.
constexpr RowReader kFloatReaders[5] = {readFloats<0>, readFloats<1>, readFloats<2>, readFloats<3>,
                                        readFloats<4>};

}  // namespace

FvfLayout describeFvf(DWORD fvf) {
    FvfLayout layout;
    // Any unknown bit returns the default layout, whose valid is false.
    if (fvf & ~kKnownFvfBits) return layout;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    UINT offset = 0;
    UINT betas = 0;
    switch (position) {
    case D3DFVF_XYZ:
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        offset = 16;
        layout.pretransformed = true;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
        offset = 12;
        betas = (position - D3DFVF_XYZRHW) / 2;  // XYZB1 (0x6) has one beta, XYZB5 (0xE) five
        break;
    default:
        return layout;  // none, or XYZW
    }
    // Either LASTBETA flag turns the last beta into four bytes of indices, leaving one weight
    // fewer: XYZB3 with UBYTE4 has 2 weights at 12, indices at 20 and the next element at 24.
    const bool lastBetaIsIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
    // An XYZ or XYZRHW position has no beta to turn into indices, so the code is refused.
    if (lastBetaIsIndices && betas == 0) return layout;
    layout.blendWeights = lastBetaIsIndices ? betas - 1 : betas;
    offset += layout.blendWeights * 4;
    if (lastBetaIsIndices) {
        layout.blendIndicesOffset = static_cast<int>(offset);
        layout.blendIndicesColour = (fvf & D3DFVF_LASTBETA_D3DCOLOR) != 0;
        offset += 4;
    }
    if (fvf & D3DFVF_NORMAL) {
        layout.normalOffset = static_cast<int>(offset);
        offset += 12;
    }
    // Point size takes its 4 bytes but is not recorded, so nothing reads it.
    if (fvf & D3DFVF_PSIZE) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuseOffset = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specularOffset = static_cast<int>(offset);
        offset += 4;
    }
    layout.texCoordSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // More sets than the layout arrays hold leave valid false.
    if (layout.texCoordSets > kTexCoordSets) return layout;
    for (UINT i = 0; i < layout.texCoordSets; ++i) {
        // Two bits per set, from bit 16, select 2, 3, 4 or 1 floats for codes 0 to 3.
        static constexpr UINT kDimensions[4] = {2, 3, 4, 1};
        layout.texOffset[i] = static_cast<int>(offset);
        layout.texDimensions[i] = kDimensions[(fvf >> (16 + 2 * i)) & 3];
        offset += layout.texDimensions[i] * 4;
    }
    // For XYZ | DIFFUSE | TEX1 with two-float coordinates: diffuse at 12, coordinates at 16,
    // stride 24.
    layout.stride = offset;
    layout.valid = true;
    return layout;
}

// 0x80FF4000 gives r = 1, g = 64 / 255, b = 0, a = 128 / 255.
void unpackColour(std::uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

void fetchFixedFunctionVertex(const std::uint8_t* vertex, const FvfLayout& layout,
                              ShadedVertex& out) {
    out.position[0] = readFloat(vertex);
    out.position[1] = readFloat(vertex + 4);
    out.position[2] = readFloat(vertex + 8);
    // Pretransformed positions keep their stored rhw as w.
    out.position[3] = layout.pretransformed ? readFloat(vertex + 12) : 1.0f;

    if (layout.diffuseOffset >= 0)
        unpackColour(readWord(vertex + layout.diffuseOffset), out.colour[0]);
    else
        out.colour[0][0] = out.colour[0][1] = out.colour[0][2] = out.colour[0][3] = 1.0f;
    if (layout.specularOffset >= 0) {
        unpackColour(readWord(vertex + layout.specularOffset), out.colour[1]);
    } else {
        out.colour[1][0] = out.colour[1][1] = out.colour[1][2] = 0.0f;
        out.colour[1][3] = 1.0f;
    }
    out.fog = out.colour[1][3];

    // Every set is reset first, so sets the format lacks read (0, 0, 0, 1).
    for (UINT set = 0; set < kTexCoordSets; ++set) {
        float* tex = out.tex[set];
        tex[0] = tex[1] = tex[2] = 0.0f;
        tex[3] = 1.0f;
        if (set >= layout.texCoordSets) continue;
        for (UINT c = 0; c < layout.texDimensions[set]; ++c)
            tex[c] = readFloat(vertex + layout.texOffset[set] + 4 * c);
    }
}

ShaderInputSource locateShaderInput(const FvfLayout& layout, shader::DeclUsage usage,
                                    unsigned usageIndex) {
    using shader::DeclUsage;
    using Kind = ShaderInputSource::Kind;
    const auto floats = [](int offset, UINT count) {
        // The count is capped at 4 because a register holds four components; XYZB5 has five
        // weights, of which four are read.
        return ShaderInputSource{Kind::floats, offset, count < 4 ? count : 4};
    };
    switch (usage) {
    case DeclUsage::Position:
        if (usageIndex == 0) return floats(0, layout.pretransformed ? 4 : 3);
        break;
    case DeclUsage::BlendWeight:
        // Weights start right after a 12-byte XYZ; XYZRHW has none, so a count of 0 reads (0, 0,
        // 0, 1).
        if (usageIndex == 0) return floats(12, layout.blendWeights);
        break;
    case DeclUsage::BlendIndices:
        if (usageIndex == 0 && layout.blendIndicesOffset >= 0)
            return {layout.blendIndicesColour ? Kind::colour : Kind::bytes,
                    layout.blendIndicesOffset, 0};
        break;
    case DeclUsage::Normal:
        if (usageIndex == 0 && layout.normalOffset >= 0) return floats(layout.normalOffset, 3);
        break;
    case DeclUsage::Color: {
        // Only colours 0 and 1 exist; higher indices fall through to absent.
        const int offset = usageIndex == 0   ? layout.diffuseOffset
                           : usageIndex == 1 ? layout.specularOffset
                                             : -1;
        if (offset >= 0) return {Kind::colour, offset, 0};
        break;
    }
    case DeclUsage::Texcoord:
        // Coordinate sets past the format's count fall through to absent.
        if (usageIndex < layout.texCoordSets)
            return floats(layout.texOffset[usageIndex], layout.texDimensions[usageIndex]);
        break;
    default:
        break;
    }
    return {};
}

void readShaderInputs(const std::uint8_t* const vertices[], std::size_t count,
                      const ShaderInputSource& source, float* const (&rows)[4]) {
    using Kind = ShaderInputSource::Kind;
    switch (source.kind) {
    case Kind::floats:
        // floats is at most 4, inside the five readers.
        kFloatReaders[source.floats](vertices, count, source.offset, rows);
        return;
    case Kind::colour:
        eachVertex(
            vertices, count, source.offset, rows,
            [](const std::uint8_t* at, float(&value)[4]) { unpackColour(readWord(at), value); });
        return;
    case Kind::bytes:
        eachVertex(vertices, count, source.offset, rows,
                   [](const std::uint8_t* at, float(&value)[4]) {
                       // Each byte becomes its plain value, so bytes 3, 0, 7, 1 read (3, 0, 7, 1).
                       for (int c = 0; c < 4; ++c) value[c] = static_cast<float>(at[c]);
                   });
        return;
    case Kind::absent:
        // The zero-float reader reads no memory and writes (0, 0, 0, 1) for each vertex.
        kFloatReaders[0](vertices, count, source.offset, rows);
        return;
    }
}

}  // namespace platform::d3d9
