// The fast number parser against the C library's strtod, and its deliberate differences.

#include "file/FastAtof.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

using corelib::FastAtof;
using corelib::FastAtoi;
using corelib::ParseFloatToken;

namespace {

float bitsOf(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float reference(const char* token) {
    return static_cast<float>(std::strtod(token, nullptr));
}

TEST(FastAtofTest, AgreesWithStrtodOnNumberText) {
    const char* tokens[] = {
        "0.5",
        ".5",
        "-.5",
        "5.",
        "5e3",
        "5E-3",
        "+12.25",
        "007",
        "1.5000000000000",
        "123456789",
        "1234567890",
        "12345678901234",
        "0.123456789",
        "0.1234567891",
        "1e38",
        "1e39",
        "1e-38",
        "1e-39",
        "-3.4028235e38",
        "2.5e-7x",
        "9.999999999e5",
        "0.0000000001",
        "100e-2",
        "1e+5",
        "1e",
        "1e+",
        "3.14abc",
        "-0.0",
    };
    for (const char* token : tokens) {
        float expected = reference(token);
        float got = FastAtof(token);
        EXPECT_EQ(got, expected) << token;
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << token;
    }
}

TEST(FastAtofTest, KeepsItsOwnReadingsWhereTheyDiffer) {
    struct Case {
        const char* token;
        float value;
    };
    const Case cases[] = {
        {"5.e3", 5.0f},  // no exponent after a bare point
        {"-5.e3", -5.0f}, {"abc", 0.0f}, {"--5", 0.0f}, {"+-5", 0.0f}, {"-", 0.0f},
        {"", 0.0f},       {"e5", 0.0f},  {"0e5", 0.0f}, {".", 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FastAtof(c.token), c.value) << c.token;
    }
    EXPECT_FALSE(std::signbit(FastAtof("-0")));  // "-0" is positive zero
}

TEST(FastAtofTest, AgreesWithStrtodOnRandomShortDecimals) {
    std::mt19937 random(20261228);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string token;
        if (random() % 4 == 0) {
            token += '-';
        }
        token += std::to_string(random() % 1000000);
        if (random() % 3 != 0) {
            std::string fraction = std::to_string(random() % 1000000000);
            token += "." + std::string(random() % 4, '0') + fraction.substr(0, 1 + random() % 5);
        }
        if (random() % 3 == 0) {
            token += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        }
        ASSERT_EQ(FastAtof(token.c_str()), reference(token.c_str())) << token;
        ++compared;
    }
    EXPECT_EQ(compared, 20000);
}

/// Switches LC_NUMERIC to a locale whose decimal point is a comma, made with localedef when none is
/// installed; the previous locale and LOCPATH come back at the end.
class CommaLocale {
public:
    CommaLocale() : m_saved(std::setlocale(LC_NUMERIC, nullptr)) {
        const char* saved = std::getenv("LOCPATH");
        m_hadPath = saved != nullptr;
        m_savedPath = saved ? saved : "";
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            m_active = true;
            return;
        }
        std::string target = m_folder.file("de_DE.UTF-8");
        std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(target + "/LC_NUMERIC")) {
            return;
        }
        setenv("LOCPATH", m_folder.path().c_str(), 1);
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, m_saved.c_str());
        if (m_hadPath) {
            setenv("LOCPATH", m_savedPath.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }
    bool active() const { return m_active; }

private:
    dornel::test::TempFolder m_folder;
    std::string m_saved;
    std::string m_savedPath;
    bool m_hadPath = false;
    bool m_active = false;
};

TEST(FastAtofTest, ReadsTheSameInADecimalCommaLocale) {
    CommaLocale comma;
    if (!comma.active()) {
        GTEST_SKIP() << "no locale with a decimal comma can be had";
    }
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0) << "the C library now stops at the point";
    EXPECT_EQ(FastAtof("1.5"), 1.5f);
    // The long forms go to the C library; they must not see the comma.
    EXPECT_EQ(FastAtof("1.25000000001"), 1.25f);
    EXPECT_TRUE(std::isinf(FastAtof("2.5e39")));
    EXPECT_EQ(FastAtof("12345678901.5"), 12345678901.5f);
}

TEST(FastAtofTest, HexFormTakesLowerCaseDigitsOnly) {
    EXPECT_EQ(ParseFloatToken("H3f800000"), 1.0f);
    EXPECT_EQ(ParseFloatToken("Hbf800000"), -1.0f);
    EXPECT_EQ(ParseFloatToken("H"), 0.0f);
    EXPECT_EQ(ParseFloatToken("H3F800000"), bitsOf(3));  // 'F' ends the digits
    EXPECT_EQ(ParseFloatToken("2.5"), 2.5f);
}

TEST(FastAtofTest, IntegersReadUntilTheFirstOtherCharacter) {
    struct Case {
        const char* token;
        int value;
    };
    const Case cases[] = {
        {"42", 42}, {"-17x", -17}, {"+8", 8},         {"abc", 0},
        {"", 0},    {"12.9", 12},  {"4294967297", 1}, {"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FastAtoi(c.token), c.value) << c.token;
    }
}

}  // namespace
