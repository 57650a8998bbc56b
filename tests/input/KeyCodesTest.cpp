// Key translations checked against the published scan-code and virtual-key numbers.

#include "input/KeyCodes.h"

#include <gtest/gtest.h>

namespace {

// One table row for the two translation tests: a key number going in and the engine code expected
// back, where 0 means the key has no engine code.
struct Case {
    int number;
    int code;
};

// Several scan codes may share one engine code: 0x2A and 0x36 both give 16, 0x1C and 0x9C both
// give 10. The last rows go past both ends of a byte, so -1 and 100000 must answer 0 and not index
// a table.
TEST(KeyCodes, ScanCodesGiveTheEngineCodes) {
    const Case cases[] = {
        {0x1C, 10},  {0x9C, 10},  {0x2A, 16},  {0x36, 16},  {0x1D, 17},  {0x9D, 17},  {0x38, 18},  {0xB8, 18},
        {0x01, 27},  {0x0B, 48},  {0x02, 49},  {0x0A, 57},  {0x1E, 65},  {0x10, 81},  {0x2C, 90},  {0x0C, 523},
        {0x93, 523}, {0x0D, 61},  {0x8D, 61},  {0x33, 44},  {0xB3, 44},  {0x52, 96},  {0x49, 105}, {0x3B, 112},
        {0x44, 121}, {0x57, 122}, {0x58, 123}, {0xB7, 154}, {0xD2, 155}, {0xD3, 127}, {0x29, 192}, {0x28, 222},
        {0x90, 514}, {0x91, 512}, {0x92, 513}, {0x70, 21},  {0x94, 25},  {0x79, 28},  {0x7B, 29},  {0xC5, 19},
        {0xC8, 38},  {0xCB, 37},  {0xCD, 39},  {0xD0, 40},  {0xC9, 33},  {0xD1, 34},  {0xB5, 111}, {0x37, 106},
        {0xDB, 0},   {0x00, 0},   {222, 0},    {255, 0},    {-1, 0},     {100000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rts::ScanCodeToKeyCode(c.number), c.code) << "scan code " << c.number;
    }
}

// The two numberings overlap without agreeing: virtual key 188 gives engine code 44, while virtual
// key 44 has no code and gives 0.
TEST(KeyCodes, VirtualKeysGiveTheEngineCodes) {
    const Case cases[] = {
        {65, 65},  {90, 90},   {48, 48},   {57, 57},   {13, 10},   {189, 523}, {44, 0},    {42, 154},
        {3, 3},    {12, 12},   {16, 16},   {17, 17},   {18, 18},   {45, 155},  {46, 127},  {47, 156},
        {186, 59}, {187, 61},  {188, 44},  {190, 46},  {191, 47},  {192, 192}, {219, 91},  {220, 92},
        {221, 93}, {222, 222}, {96, 96},   {105, 105}, {108, 108}, {112, 112}, {115, 115}, {123, 123},
        {144, 144}, {145, 145}, {91, 0},   {2, 0},     {223, 0},   {-5, 0},    {1 << 20, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rts::VirtualKeyToKeyCode(c.number), c.code) << "virtual key " << c.number;
    }
}

// Both keyboard drivers agree on letters and digits: the scan code of each key of the rows gives the same
// engine code as its virtual key.
TEST(KeyCodes, LettersAndDigitsAgreeBetweenTheTables) {
    const char* rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // Scan codes run on without a gap inside a row, so the row's first code plus the column finds
    // the key: '0' is column 9 of the first row, 0x02 + 9 = 0x0B, and both tables give 48.
    const int firstScan[] = {0x02, 0x10, 0x1E, 0x2C};
    for (int row = 0; row < 4; ++row) {
        for (int i = 0; rows[row][i]; ++i) {
            EXPECT_EQ(rts::ScanCodeToKeyCode(firstScan[row] + i), rts::VirtualKeyToKeyCode(rows[row][i]))
                << rows[row][i];
        }
    }
}

}  // namespace
