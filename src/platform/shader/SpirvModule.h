#pragma once
/// A SPIR-V module taken apart into instructions, for the small edits the compiler makes after code generation and
/// for the facts reflection reads that SPIRV-Cross does not give. Parsing checks every length against the words,
/// so damaged code gives an error and never a read out of range.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dornel::platform::shader {

struct SpirvInstruction {
    uint32_t opcode = 0;
    std::vector<uint32_t> operands;  ///< the words after the first

    /// A literal string starting at operand `first`; `next` receives the operand after it.
    std::string string(size_t first, size_t* next = nullptr) const;
};

class SpirvModule {
public:
    static constexpr uint32_t kMagic = 0x07230203;
    static constexpr size_t kHeaderWords = 5;
    static constexpr size_t kBoundWord = 3;

    /// False, with the reason, when the words are no SPIR-V module.
    bool parse(const std::vector<uint32_t>& words, std::string& error);
    std::vector<uint32_t> words() const;

    std::vector<SpirvInstruction>& instructions() { return m_instructions; }
    const std::vector<SpirvInstruction>& instructions() const { return m_instructions; }

    /// OpName of an id, empty when it has none.
    std::string name(uint32_t id) const;
    /// The first literal of an OpDecorate of the id with that decoration (0 for a decoration without one), or
    /// nothing when the id lacks the decoration.
    std::optional<uint32_t> decoration(uint32_t id, uint32_t decoration) const;
    std::optional<uint32_t> memberDecoration(uint32_t structId, uint32_t member, uint32_t decoration) const;
    /// The string of an OpDecorateString of the id.
    std::optional<std::string> decorationString(uint32_t id, uint32_t decoration) const;
    /// The instruction that defines the id (types, constants, variables).
    const SpirvInstruction* definition(uint32_t id) const;
    /// Value of an integer constant.
    std::optional<uint32_t> constant(uint32_t id) const;

    /// Index of the first instruction with the opcode, or the count when there is none.
    size_t firstOf(uint32_t opcode) const;
    /// Inserts before the instruction at index.
    void insert(size_t index, SpirvInstruction instruction);
    /// A fresh id, above every id in use.
    uint32_t newId() { return m_header[kBoundWord]++; }

    /// Makes a string operand list (null terminated, packed little-endian).
    static std::vector<uint32_t> packString(const std::string& text);

    /// Rebuilds the lookup tables after instructions changed.
    void index();

private:
    uint32_t m_header[kHeaderWords] = {};
    std::vector<SpirvInstruction> m_instructions;
    std::map<uint32_t, size_t> m_definitions;
    std::map<uint32_t, std::string> m_names;
};

}  // namespace dornel::platform::shader
