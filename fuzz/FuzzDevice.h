#pragma once
// A device for the fuzz targets whose reading goes on to the device (textures, shader programs): the render
// core's hooks, the stock assets, the static context created off screen and a 2D camera over its target.
// It is made once a process, in the target's start-up and never in the per-input loop, and closed when the
// process ends. The runner passes the sanitized tests' list of the system libraries' own leaks, which the
// device's drivers have.

namespace dornel::fuzz {

/// The engine attached and the device open; answers 0 when both went well (libFuzzer's answer for a good
/// start-up), or 1 after naming the error.
int openDevice();

/// Sends what was queued to the device and waits for it, so that a finding shows at the input that caused it
/// and what the input freed there is destroyed before the next.
void flushDevice();

}  // namespace dornel::fuzz
