#include "Generators.h"

#include "StockArchive.h"

namespace assetgen {

const std::vector<Generator>& generators() {
    static const std::vector<Generator> list = {
        {"stock archive", makeStockArchive},
    };
    return list;
}

}  // namespace assetgen
