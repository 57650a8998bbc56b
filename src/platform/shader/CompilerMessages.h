#pragma once
/// Turns the compiler's log ("ERROR: name:LINE: text") into the lines the engine reads:
///     name(LINE,0): error X3000: text
/// Warnings become "warning X3000"; the compiler's own summary lines are dropped.

#include <string>
#include <string_view>

namespace dornel::platform::shader {

/// Message codes by the step that found the problem.
enum class MessageCode { Preprocess = 1000, Compile = 3000, Link = 4000, Validate = 4500 };

/// The log reformatted; `name` is the source name the compiler was given.
std::string reformatCompilerLog(std::string_view log, const std::string& name, MessageCode code);

/// One error line in the engine's form.
std::string errorLine(const std::string& name, int line, MessageCode code, const std::string& text);
/// One warning line in the engine's form.
std::string warningLine(const std::string& name, int line, MessageCode code, const std::string& text);

}  // namespace dornel::platform::shader
