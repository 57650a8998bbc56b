/*
 * Builds a repeatable mix of cloud parts, deriving every property from the index by remainders,
 * then colours the whole list in one call. The owned vector keeps the parts alive while list holds
 * plain pointers to them in the same order.
 */
#include "support/CloudParts.h"

#include "weather/clouds/CloudLight.h"
#include "weather/clouds/DynamicCloudPart.h"

namespace dornel::test {

CloudParts::CloudParts(int n, const std::function<bool(int)>& clear) {
    const float none[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        // Part 7, for example, stands at (-5741, 161, 1850), is a dynamic part since 7 % 5 is 2,
        // and has finished fading in.
        const float p[3] = {37.0f * static_cast<float>(i % 400) - 6000, 23.0f * static_cast<float>(i % 170),
                            800.0f + static_cast<float>(i % 9) * 150.0f};
        std::unique_ptr<CloudsMan::CCloudPart> part;
        if (i % 5 == 1) {
            part = std::make_unique<CloudsMan::CFixedCloudPart>(p, none, 300.0f, p[2] - 50, 100, 7.0f * i, i % 16);
        } else if (i % 5 == 2) {
            part = std::make_unique<CloudsMan::CDynamicCloudPart>(p, none, 150.0f, 3.0f * i, i % 16);
        } else {
            part =
                std::make_unique<CloudsMan::CCloudPart>(p, none, 200.0f + static_cast<float>(i % 7), 11.0f * i, i % 16);
        }
        part->SetShiftIndex(i % 4);
        part->SetSelfShadow(0.2f + 0.06f * static_cast<float>(i % 10));
        part->SetAlpha(clear(i) ? 0.0f : 0.3f + 0.05f * static_cast<float>(i % 12));
        part->SetFadeInCounter(i % 3 == 0 ? i % 150 : CloudsMan::CCloudPart::kFadeInDone);
        // The raw pointer is taken before the move empties part; the object itself stays where it
        // is.
        list.push_back(part.get());
        owned.push_back(std::move(part));
    }
    CloudsMan::ColourVisibleParts(list, 4321.0f);
}

}  // namespace dornel::test
