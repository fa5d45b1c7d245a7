// Random valid vs_2_0 and ps_2_0 programs over random inputs (specials included), each run
// two ways that must give the same bits in every live lane: every output register compared
// bit for bit, except that any NaN equals any NaN (when both operands of an addition are NaN the
// processor keeps the first, and the compiler may order commutative operands either way, so
// the sign and payload of a NaN are no part of the result). A seeded generator, so a failure
// names the program that shows it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "shader_builders.h"

namespace tessera::test {
namespace {

// Each test builds this many programs from one seed. The generator's state runs on through every
// program and batch, so program n can only be rebuilt by drawing programs 0 to n-1 first.
constexpr uint32_t kPrograms = 300;  // of each kind
// Each batch draws fresh constants, inputs and a live-lane count for the same decoded program.
constexpr uint32_t kBatches = 3;     // input sets per program

// A sampler whose texel depends on every coordinate component and the sampler number.
class MixingSampler final : public ShaderSampler {
public:
    // Each texel component is the next component (wrapping) times 0.5, minus this one, plus the
    // sampler number. For example, coordinates (1, 2, 3, 4) on sampler 3 give (3, 2.5, 2, -0.5).
    void sample(uint32_t sampler, const LaneVector& coordinates, uint32_t laneCount,
                LaneVector& texels) override {
        // Only lanes below laneCount are written.
        for (uint32_t l = 0; l < laneCount; ++l)
            for (uint32_t k = 0; k < 4; ++k)
                texels.c[k][l] =
                    coordinates.c[(k + 1) % 4][l] * 0.5f - coordinates.c[k][l] + float(sampler);
    }
};

// Emits assembly text from one std::mt19937 stream. Every choice draws from that stream in a fixed
// order, so a seed fixes the whole sequence of programs and of the inputs the tests draw between
// them.
class ShaderGenerator {
public:
    explicit ShaderGenerator(uint32_t seed) : random_(seed) {}

    // Uniform over 0..n-1 inclusive; callers pass n of at least 1.
    uint32_t below(uint32_t n) {
        return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_);
    }
    // below(100) is at most 99, so chance(0) never holds and chance(100) always does.
    bool chance(uint32_t percent) { return below(100) < percent; }
    // A register's name: its file's letter and number. Built by appending, since GCC 12 at -O3
    // wrongly reports the insert that "c" + std::string makes as an overlapping copy.
    static std::string reg(char file, uint32_t number) {
        std::string name(1, file);
        name += std::to_string(number);
        return name;
    }

    // Mostly small values, some whole numbers (a0 offsets that land in the constant file)
    // and the specials every instruction must carry the same way.
    float value() {
        static constexpr float kSpecials[] = {0.0f,
                                              -0.0f,
                                              1.0f,
                                              -1.0f,
                                              0.5f,
                                              -0.5f,
                                              1e30f,
                                              -1e30f,
                                              1e-30f,
                                              1e-40f,
                                              FLT_MAX,
                                              std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity(),
                                              std::numeric_limits<float>::quiet_NaN()};
        // There are sixteen equally likely kinds. Kind 0 takes a special, kinds 1 to 3 take a
        // whole number, and the other 12 in 16 take a uniform value in [-4, 4).
        const uint32_t kind = below(16);
        if (kind == 0) return kSpecials[below(std::size(kSpecials))];
        // below(50) gives 0..49, so the result spans -8..41; a draw of 11 yields 3.0.
        if (kind < 4) return float(int(below(50)) - 8);
        return std::uniform_real_distribution<float>(-4.0f, 4.0f)(random_);
    }

    std::string vertexProgram() {
        std::string text =
            "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_texcoord1 v2\n"
            "dcl_color v3\n";
        // c250 and c251 are the high constants that constant() can reach in vertex programs.
        text += definition(250) + definition(251);
        // Half the programs load a0 before the body. mova can also appear later through
        // instruction().
        if (chance(50)) text += "mova a0" + mask(false) + ", " + source(false) + "\n";
        const uint32_t count = 1 + below(20);
        for (uint32_t i = 0; i < count; ++i) text += instruction(ShaderKind::Vertex);
        // Copies four random temporaries to oT4..oT7, so values the body left in temporaries reach
        // output registers.
        for (uint32_t t = 4; t < 8; ++t)  // the temporaries, where most results land
            text += "mov oT" + std::to_string(t) + ", r" + std::to_string(below(12)) + "\n";
        return text;
    }

    // The declared inputs v0, v1, t0..t3 and samplers s0 and s3 are the registers registerName and
    // the texld branch of instruction() draw from.
    std::string pixelProgram() {
        std::string text =
            "ps_2_0\ndcl v0\ndcl v1\ndcl t0\ndcl t1\ndcl t2\ndcl t3\n"
            "dcl_2d s0\ndcl_2d s3\n";
        text += definition(30) + definition(31);
        const uint32_t count = 1 + below(20);
        for (uint32_t i = 0; i < count; ++i) text += instruction(ShaderKind::Pixel);
        text += "mov oC0, r" + std::to_string(below(12)) + "\n";
        return text;
    }

private:
    std::string number() {
        float v = value();
        // Infinities and NaN become 2.5, while FLT_MAX and the value below the smallest normal
        // float stay as drawn.
        if (!std::isfinite(v)) v = 2.5f;  // def takes finite numbers
        char buffer[32];
        // Nine significant digits are enough for any float to parse back to the same bits.
        std::snprintf(buffer, sizeof buffer, "%.9g", double(v));
        return buffer;
    }

    std::string definition(uint32_t reg) {
        return "def c" + std::to_string(reg) + ", " + number() + ", " + number() + ", " + number() +
               ", " + number() + "\n";
    }

    std::string mask(bool fogOnly) {
        if (fogOnly) return ".x";
        // bits runs 1..15, so the mask is never empty; 5 gives ".xz" and 15 gives ".xyzw", which
        // is written as no mask at all.
        const uint32_t bits = 1 + below(15);
        std::string text = ".";
        for (uint32_t k = 0; k < 4; ++k)
            if (bits & (1u << k)) text += "xyzw"[k];
        return text == ".xyzw" ? "" : text;
    }

    std::string swizzle(bool scalar) {
        if (scalar) return std::string(".") + "xyzw"[below(4)];
        // Half the non-scalar sources keep the default order. The rest get four components drawn
        // independently with repeats allowed, such as ".zxxw".
        if (chance(50)) return "";
        std::string text = ".";
        for (uint32_t k = 0; k < 4; ++k) text += "xyzw"[below(4)];
        return text;
    }

    std::string constant(ShaderKind kind) {
        // Pixel programs read c0..c7 four times in five, else the defined c30 or c31.
        if (kind == ShaderKind::Pixel) return reg('c', chance(80) ? below(8) : 30 + below(2));
        // A quarter of vertex constant reads are relative: an a0 component plus an offset from 0
        // to 19.
        if (chance(25))
            return "c[a0." + std::string(1, "xyzw"[below(4)]) + " + " + std::to_string(below(20)) +
                   "]";
        return reg('c', chance(80) ? below(16) : 250 + below(2));
    }

    std::string registerName(ShaderKind kind) {
        const uint32_t file = below(3);
        if (file == 0) return reg('r', below(12));
        if (file == 1) return constant(kind);
        if (kind == ShaderKind::Vertex) return reg('v', below(4));
        // Pixel inputs are v0 or v1 three times in ten, else t0..t3.
        return chance(30) ? reg('v', below(2)) : reg('t', below(4));
    }

    // The kind defaults to Vertex, which the mova line in vertexProgram relies on.
    std::string source(bool scalar, ShaderKind kind = ShaderKind::Vertex) {
        const std::string name = registerName(kind);
        return (chance(30) ? "-" : "") + name + swizzle(scalar);
    }

    // fog is set only for oFog, so the caller can narrow the write mask to .x.
    std::string destination(ShaderKind kind, bool& fog) {
        fog = false;
        if (chance(75)) return reg('r', below(12));
        if (kind == ShaderKind::Pixel) return "oC0";
        static const char* const kOutputs[] = {"oPos", "oD0", "oD1", "oT0",
                                               "oT1",  "oT2", "oT3", "oFog"};
        const std::string name = kOutputs[below(std::size(kOutputs))];
        fog = name == "oFog";
        return name;
    }

    const InstructionInfo& pick(ShaderKind kind) {
        static const char* const kNames[] = {"mov", "mova", "add",  "sub",  "mul",  "mad", "dp3",
                                             "dp4", "m4x4", "m4x3", "m3x3", "rcp",  "rsq", "min",
                                             "max", "slt",  "sge",  "frc",  "abs",  "nrm", "pow",
                                             "lrp", "exp",  "log",  "cmp",  "texld"};
        // Retries uniform draws until allowedIn accepts the instruction for this kind, so rejected
        // instructions are never emitted.
        for (;;) {
            const InstructionInfo* info = findInstruction(kNames[below(std::size(kNames))]);
            if (allowedIn(*info, kind)) return *info;
        }
    }

    std::string instruction(ShaderKind kind) {
        const InstructionInfo& info = pick(kind);
        const std::string name(info.name);
        if (info.opcode == Opcode::Mova)
            return "mova a0" + mask(false) + ", " + source(false, kind) + "\n";
        if (info.opcode == Opcode::Tex) {
            // Coordinates come from a temporary or t0..t3, and the sampler is one of the two
            // declared.
            const std::string coordinates = chance(50) ? reg('r', below(12)) : reg('t', below(4));
            return "texld r" + std::to_string(below(12)) + ", " + coordinates + ", s" +
                   (chance(50) ? "0" : "3") + "\n";
        }
        // rows is nonzero only for matrix instructions and counts the consecutive registers the
        // matrix operand spans.
        if (const uint32_t rows = matrixRows(info.opcode)) {
            const std::string full = info.opcode == Opcode::M4x4 ? "" : ".xyz";
            std::string matrix;
            const uint32_t file = below(3);
            // Capping the base at 12 - rows keeps the last row at r11 or below; with rows = 4 the
            // base is r0..r8.
            if (file == 0) matrix = reg('r', below(12 - rows + 1));
            if (file == 1) matrix = reg('c', below(12));
            if (file == 2) matrix = kind == ShaderKind::Vertex && chance(50) ? "c[a0.x + 4]" : "c4";
            const std::string target =
                kind == ShaderKind::Pixel || chance(70) ? reg('r', below(12)) : "oT2";
            return name + (chance(20) ? "_sat " : " ") + target + full + ", " +
                   source(false, kind) + ", " + matrix + "\n";
        }
        bool fog = false;
        const std::string target = destination(kind, fog);
        std::string text =
            name + (chance(25) ? "_sat " : " ") + target + mask(fog) + ", " + source(false, kind);
        // sourceCount from the table sets how many sources follow the first. These take a
        // single-component swizzle when the instruction is scalar.
        for (uint32_t s = 1; s < info.sourceCount; ++s)
            text += ", " + source(isScalarInstruction(info.opcode), kind);
        return text + "\n";
    }

    std::mt19937 random_;
};

// "" where lanes 0..laneCount-1 of the registers hold the same bits or both NaN, else where
// they differ.
std::string difference(const char* name, const LaneVector& expected, const LaneVector& actual,
                       uint32_t laneCount) {
    // Stops at the first mismatch, so the message names one component. memcmp compares bits, so
    // 0.0 against -0.0 differs, while two NaNs of any sign or payload match.
    for (uint32_t l = 0; l < laneCount; ++l)
        for (uint32_t k = 0; k < 4; ++k)
            if (std::memcmp(&expected.c[k][l], &actual.c[k][l], sizeof(float)) != 0 &&
                !(std::isnan(expected.c[k][l]) && std::isnan(actual.c[k][l])))
                return std::string(name) + "." + "xyzw"[k] + " lane " + std::to_string(l) + ": " +
                       std::to_string(expected.c[k][l]) + " vs " + std::to_string(actual.c[k][l]);
    return "";
}

// Treats the whole lane structure as a flat run of floats, outputs included. Lanes must therefore
// hold only floats.
template <typename Lanes>
void fillRandom(ShaderGenerator& generator, Lanes& lanes) {
    float* values = reinterpret_cast<float*>(&lanes);
    for (size_t i = 0; i < sizeof(Lanes) / sizeof(float); ++i) values[i] = generator.value();
}

// The two ways each program runs: the executor's build for this processor and its build for
// every x86-64 processor (on a processor without AVX2 both are the baseline build).
constexpr LaneBuild kReference = LaneBuild::Native;
constexpr LaneBuild kCompared = LaneBuild::Baseline;

TEST(RandomShaders, VertexProgramsGiveTheSameBitsBothWays) {
    ShaderGenerator generator(69);
    for (uint32_t program = 0; program < kPrograms; ++program) {
        const std::string text = generator.vertexProgram();
        // One decoded program feeds both interpreters, so only the build differs between the runs.
        const DecodedShader shader = decoded(text);
        VertexShaderInterpreter reference(shader, kReference), compared(shader, kCompared);
        for (uint32_t batch = 0; batch < kBatches; ++batch) {
            std::vector<Float4> constants(kVertexConstantRegisters);
            for (Float4& c : constants)
                for (float& v : c) v = generator.value();
            reference.setConstants(constants);
            compared.setConstants(constants);
            auto expected = zeroedLanes<VertexLanes>();
            fillRandom(generator, *expected);
            // actual is copied after filling and before either run, so both runs start from
            // identical bits in every register.
            auto actual = std::make_unique<VertexLanes>(*expected);
            // Between 1 and kLanes live lanes; lanes past live are not compared.
            const uint32_t live = 1 + generator.below(kLanes);
            reference.run(*expected, live);
            compared.run(*actual, live);
            // Each difference returns "" on a match, so differs stays empty only when every
            // compared register matches.
            std::string differs = difference("oPos", expected->position, actual->position, live) +
                                  difference("oFog", expected->fog, actual->fog, live);
            for (uint32_t i = 0; i < kVertexColourOutputs; ++i)
                differs += difference("oD", expected->colours[i], actual->colours[i], live);
            for (uint32_t i = 0; i < kVertexTexcoordOutputs; ++i)
                differs += difference(("oT" + std::to_string(i)).c_str(), expected->texcoords[i],
                                      actual->texcoords[i], live);
            ASSERT_EQ(differs, "") << "program " << program << ", batch " << batch << ":\n" << text;
        }
    }
}

TEST(RandomShaders, PixelProgramsGiveTheSameBitsBothWays) {
    // Uses a different seed from the vertex test, so the two tests draw separate streams.
    ShaderGenerator generator(70);
    for (uint32_t program = 0; program < kPrograms; ++program) {
        const std::string text = generator.pixelProgram();
        const DecodedShader shader = decoded(text);
        PixelShaderInterpreter reference(shader, kReference), compared(shader, kCompared);
        for (uint32_t batch = 0; batch < kBatches; ++batch) {
            std::vector<Float4> constants(kPixelConstantRegisters);
            for (Float4& c : constants)
                for (float& v : c) v = generator.value();
            reference.setConstants(constants);
            compared.setConstants(constants);
            auto expected = zeroedLanes<PixelLanes>();
            fillRandom(generator, *expected);
            auto actual = std::make_unique<PixelLanes>(*expected);
            const uint32_t live = 1 + generator.below(kLanes);
            // MixingSampler keeps no state, so one instance serves both runs.
            MixingSampler sampler;
            reference.run(*expected, live, sampler);
            compared.run(*actual, live, sampler);
            ASSERT_EQ(difference("oC0", expected->colour, actual->colour, live), "")
                << "program " << program << ", batch " << batch << ":\n"
                << text;
        }
    }
}

}  // namespace
}  // namespace tessera::test
