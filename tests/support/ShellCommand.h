#pragma once
/// Runs outside tools (ImageMagick, ffprobe, ffmpeg) from tests: quietly for an exit status, or for what
/// they print.

#include <string>

namespace dornel::test {

/// Runs a shell command with its output discarded; true when it exits with 0.
bool runQuietly(const std::string& command);
/// Runs a shell command and answers its standard output (standard error discarded).
std::string commandOutput(const std::string& command);
/// The text in single quotes for a shell.
std::string shellQuote(const std::string& text);

}  // namespace dornel::test
