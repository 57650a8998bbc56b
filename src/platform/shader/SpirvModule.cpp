/*
 * Splits a SPIR-V word stream into instructions, answers lookups on them and joins them into words
 * again. parse() keeps the header apart, fills m_instructions and ends with index(), which builds
 * the id and name tables. definition(), constant() and name() answer from those tables, while the
 * decoration lookups and firstOf() scan the instructions themselves. An edit that moves
 * instructions therefore has to be followed by index() before the table lookups are used again.
 */
#include "platform/shader/SpirvModule.h"

#define SPV_ENABLE_UTILITY_CODE
#include <glslang/SPIRV/spirv.hpp>

namespace dornel::platform::shader {
namespace {

constexpr uint32_t kWordCountShift = 16;
constexpr uint32_t kOpcodeMask = 0xffff;

/// Id of the result of an instruction, or 0 when it has none.
uint32_t resultOf(const SpirvInstruction& instruction) {
    bool hasResult = false;
    bool hasResultType = false;
    spv::HasResultAndType(static_cast<spv::Op>(instruction.opcode), &hasResult, &hasResultType);
    const size_t at = hasResultType ? 1 : 0;
    if (!hasResult || instruction.operands.size() <= at) {
        return 0;
    }
    return instruction.operands[at];
}

}  // namespace

std::string SpirvInstruction::string(size_t first, size_t* next) const {
    std::string text;
    size_t at = first;
    for (; at < operands.size(); ++at) {
        const uint32_t word = operands[at];
        bool ended = false;
        for (int byte = 0; byte < 4; ++byte) {
            // The lowest byte holds the first character, so the word 0x6e69616d reads as "main".
            const char c = static_cast<char>((word >> (8 * byte)) & 0xff);
            if (c == '\0') {
                ended = true;
                break;
            }
            text.push_back(c);
        }
        // The word with the terminator belongs to the string, so `next` must point past it.
        // Operands that run out without a terminator end the text too, and `next` is then the
        // operand count.
        if (ended) {
            ++at;
            break;
        }
    }
    if (next) {
        *next = at;
    }
    return text;
}

bool SpirvModule::parse(const std::vector<uint32_t>& words, std::string& error) {
    m_instructions.clear();
    if (words.size() < kHeaderWords || words[0] != kMagic) {
        error = "not SPIR-V code (" + std::to_string(words.size()) + " words)";
        return false;
    }
    std::copy(words.begin(), words.begin() + kHeaderWords, m_header);
    for (size_t at = kHeaderWords; at < words.size();) {
        // The high half of the first word is the length, counting that word itself. 0x0004002b is
        // opcode 43 (OpConstant) with 4 words, so three operands follow and `at` moves on by 4.
        const uint32_t count = words[at] >> kWordCountShift;
        // A zero length would keep the loop on the same word for ever. The subtraction cannot
        // wrap, because the loop condition keeps `at` below the size.
        if (count == 0 || count > words.size() - at) {
            error = "damaged SPIR-V code: instruction at word " + std::to_string(at) + " has length " +
                    std::to_string(count);
            m_instructions.clear();
            return false;
        }
        SpirvInstruction instruction;
        instruction.opcode = words[at] & kOpcodeMask;
        instruction.operands.assign(words.begin() + at + 1, words.begin() + at + count);
        m_instructions.push_back(std::move(instruction));
        at += count;
    }
    index();
    return true;
}

// Lengths are computed anew from the operands, so edited operand lists need no other upkeep. The
// header goes out with the id bound as newId() left it.
std::vector<uint32_t> SpirvModule::words() const {
    std::vector<uint32_t> result(m_header, m_header + kHeaderWords);
    for (const SpirvInstruction& instruction : m_instructions) {
        const uint32_t count = static_cast<uint32_t>(instruction.operands.size() + 1);
        result.push_back((count << kWordCountShift) | instruction.opcode);
        result.insert(result.end(), instruction.operands.begin(), instruction.operands.end());
    }
    return result;
}

void SpirvModule::index() {
    m_definitions.clear();
    m_names.clear();
    for (size_t i = 0; i < m_instructions.size(); ++i) {
        const SpirvInstruction& instruction = m_instructions[i];
        if (instruction.opcode == spv::OpName && !instruction.operands.empty()) {
            // A later OpName of the same id replaces the earlier text, whereas emplace below keeps
            // the first definition of an id.
            m_names[instruction.operands[0]] = instruction.string(1);
        } else if (const uint32_t id = resultOf(instruction)) {
            // Stores a position, not a pointer: an insertion in front of it makes the entry point
            // at the wrong instruction until the next index().
            m_definitions.emplace(id, i);
        }
    }
}

std::string SpirvModule::name(uint32_t id) const {
    const auto found = m_names.find(id);
    return found == m_names.end() ? std::string() : found->second;
}

// Reads the instructions directly, so a decoration just inserted is found without index(). The
// first match wins.
std::optional<uint32_t> SpirvModule::decoration(uint32_t id, uint32_t decoration) const {
    for (const SpirvInstruction& instruction : m_instructions) {
        if (instruction.opcode == spv::OpDecorate && instruction.operands.size() >= 2 &&
            instruction.operands[0] == id && instruction.operands[1] == decoration) {
            return instruction.operands.size() > 2 ? instruction.operands[2] : 0u;
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> SpirvModule::memberDecoration(uint32_t structId, uint32_t member, uint32_t decoration) const {
    for (const SpirvInstruction& instruction : m_instructions) {
        if (instruction.opcode == spv::OpMemberDecorate && instruction.operands.size() >= 3 &&
            instruction.operands[0] == structId && instruction.operands[1] == member &&
            instruction.operands[2] == decoration) {
            return instruction.operands.size() > 3 ? instruction.operands[3] : 0u;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SpirvModule::decorationString(uint32_t id, uint32_t decoration) const {
    for (const SpirvInstruction& instruction : m_instructions) {
        if (instruction.opcode == spv::OpDecorateString && instruction.operands.size() >= 2 &&
            instruction.operands[0] == id && instruction.operands[1] == decoration) {
            // Operands 0 and 1 are the target and the decoration; the text starts at 2.
            return instruction.string(2);
        }
    }
    return std::nullopt;
}

// The pointer leads into m_instructions and is valid only until that vector is changed.
const SpirvInstruction* SpirvModule::definition(uint32_t id) const {
    const auto found = m_definitions.find(id);
    return found == m_definitions.end() ? nullptr : &m_instructions[found->second];
}

std::optional<uint32_t> SpirvModule::constant(uint32_t id) const {
    const SpirvInstruction* instruction = definition(id);
    // Operands are type, id and value. Specialisation constants have other opcodes and give
    // nothing; of a value wider than 32 bits only the low word is returned.
    if (!instruction || instruction->opcode != spv::OpConstant || instruction->operands.size() < 3) {
        return std::nullopt;
    }
    return instruction->operands[2];
}

size_t SpirvModule::firstOf(uint32_t opcode) const {
    for (size_t i = 0; i < m_instructions.size(); ++i) {
        if (m_instructions[i].opcode == opcode) {
            return i;
        }
    }
    return m_instructions.size();
}

// `index` may be at most the instruction count, so the result of firstOf() fits even when nothing
// was found: the instruction is then appended.
void SpirvModule::insert(size_t index, SpirvInstruction instruction) {
    m_instructions.insert(m_instructions.begin() + static_cast<std::ptrdiff_t>(index), std::move(instruction));
}

std::vector<uint32_t> SpirvModule::packString(const std::string& text) {
    // The extra word leaves room for the terminator: 3 characters take 1 word, 4 take 2, the
    // second all zero.
    std::vector<uint32_t> words(text.size() / 4 + 1, 0u);
    for (size_t i = 0; i < text.size(); ++i) {
        words[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * (i % 4));
    }
    return words;
}

}  // namespace dornel::platform::shader
