#pragma once
/// The texture parameters of a material's texture, as far as texture loading reads them.

namespace corelib {

struct TexParameters_t {
    int needStoreMips = 1;      ///< 0: only the first level of a file is kept
    int downsizingAllowed = 0;  ///< non-zero: a full mip chain is made for images without one
};

}  // namespace corelib
