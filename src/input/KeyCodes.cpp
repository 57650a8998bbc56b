#include "input/KeyCodes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace rts {
namespace {

constexpr int kLastScanCode = 221;
constexpr int kFirstVirtualKey = 3;
constexpr int kLastVirtualKey = 222;

using Pair = std::pair<int, int>;

/// Scan code -> engine code.
constexpr Pair kScanCodes[] = {
    {0x01, 27},  {0x02, 49},  {0x03, 50},  {0x04, 51},  {0x05, 52},  {0x06, 53},  {0x07, 54},  {0x08, 55},
    {0x09, 56},  {0x0A, 57},  {0x0B, 48},  {0x0C, 523}, {0x0D, 61},  {0x0E, 8},   {0x0F, 9},   {0x10, 81},
    {0x11, 87},  {0x12, 69},  {0x13, 82},  {0x14, 84},  {0x15, 89},  {0x16, 85},  {0x17, 73},  {0x18, 79},
    {0x19, 80},  {0x1A, 91},  {0x1B, 93},  {0x1C, 10},  {0x1D, 17},  {0x1E, 65},  {0x1F, 83},  {0x20, 68},
    {0x21, 70},  {0x22, 71},  {0x23, 72},  {0x24, 74},  {0x25, 75},  {0x26, 76},  {0x27, 59},  {0x28, 222},
    {0x29, 192}, {0x2A, 16},  {0x2B, 92},  {0x2C, 90},  {0x2D, 88},  {0x2E, 67},  {0x2F, 86},  {0x30, 66},
    {0x31, 78},  {0x32, 77},  {0x33, 44},  {0x34, 46},  {0x35, 47},  {0x36, 16},  {0x37, 106}, {0x38, 18},
    {0x39, 32},  {0x3A, 20},  {0x3B, 112}, {0x3C, 113}, {0x3D, 114}, {0x3E, 115}, {0x3F, 116}, {0x40, 117},
    {0x41, 118}, {0x42, 119}, {0x43, 120}, {0x44, 121}, {0x45, 144}, {0x46, 145}, {0x47, 103}, {0x48, 104},
    {0x49, 105}, {0x4A, 109}, {0x4B, 100}, {0x4C, 101}, {0x4D, 102}, {0x4E, 107}, {0x4F, 97},  {0x50, 98},
    {0x51, 99},  {0x52, 96},  {0x53, 110}, {0x57, 122}, {0x58, 123}, {0x70, 21},  {0x79, 28},  {0x7B, 29},
    {0x8D, 61},  {0x90, 514}, {0x91, 512}, {0x92, 513}, {0x93, 523}, {0x94, 25},  {0x9C, 10},  {0x9D, 17},
    {0xB3, 44},  {0xB5, 111}, {0xB7, 154}, {0xB8, 18},  {0xC5, 19},  {0xC7, 36},  {0xC8, 38},  {0xC9, 33},
    {0xCB, 37},  {0xCD, 39},  {0xCF, 35},  {0xD0, 40},  {0xD1, 34},  {0xD2, 155}, {0xD3, 127},
};

/// Virtual key -> engine code, besides digits and letters.
constexpr Pair kVirtualKeys[] = {
    {3, 3},     {8, 8},     {9, 9},     {12, 12},   {13, 10},   {16, 16},   {17, 17},   {18, 18},   {19, 19},
    {20, 20},   {27, 27},   {32, 32},   {33, 33},   {34, 34},   {35, 35},   {36, 36},   {37, 37},   {38, 38},
    {39, 39},   {40, 40},   {42, 154},  {45, 155},  {46, 127},  {47, 156},  {96, 96},   {97, 97},   {98, 98},
    {99, 99},   {100, 100}, {101, 101}, {102, 102}, {103, 103}, {104, 104}, {105, 105}, {106, 106}, {107, 107},
    {108, 108}, {109, 109}, {110, 110}, {111, 111}, {112, 112}, {113, 113}, {114, 114}, {115, 115}, {116, 116},
    {117, 117}, {118, 118}, {119, 119}, {120, 120}, {121, 121}, {122, 122}, {123, 123}, {144, 144}, {145, 145},
    {186, 59},  {187, 61},  {188, 44},  {189, 523}, {190, 46},  {191, 47},  {192, 192}, {219, 91},  {220, 92},
    {221, 93},  {222, 222},
};

template <std::size_t N, std::size_t Size>
constexpr std::array<int16_t, Size> tableOf(const Pair (&pairs)[N]) {
    std::array<int16_t, Size> table{};
    for (const Pair& pair : pairs) {
        table[static_cast<std::size_t>(pair.first)] = static_cast<int16_t>(pair.second);
    }
    return table;
}

constexpr auto kScanTable = tableOf<std::size(kScanCodes), kLastScanCode + 1>(kScanCodes);
constexpr auto kVirtualTable = tableOf<std::size(kVirtualKeys), kLastVirtualKey + 1>(kVirtualKeys);

bool isDigitOrLetter(int virtualKey) {
    return (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z');
}

}  // namespace

int ScanCodeToKeyCode(int scanCode) {
    if (scanCode < 1 || scanCode > kLastScanCode) {
        return 0;
    }
    return kScanTable[static_cast<std::size_t>(scanCode)];
}

int VirtualKeyToKeyCode(int virtualKey) {
    if (virtualKey < kFirstVirtualKey || virtualKey > kLastVirtualKey) {
        return 0;
    }
    if (isDigitOrLetter(virtualKey)) {
        return virtualKey;
    }
    return kVirtualTable[static_cast<std::size_t>(virtualKey)];
}

}  // namespace rts
