/*
 * Checks the answers that message boxes give when nobody can click them, either because unattended
 * mode is on or because no display can be reached. In both cases showMessage must return the fixed
 * answer for its button set and pass one line, caption and text, to the log callback.
 */
#include "platform/window/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace dornel::platform::window {
namespace {

TEST(MessageBox, UnattendedTakesTheAnswerThatGoesOn) {
    const std::pair<MessageButtons, MessageAnswer> table[] = {
        {MessageButtons::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, MessageAnswer::Ok},
        {MessageButtons::YesNo, MessageAnswer::No},
        {MessageButtons::YesNoCancel, MessageAnswer::No},
        {MessageButtons::AbortRetryIgnore, MessageAnswer::Ignore},
        {MessageButtons::RetryCancel, MessageAnswer::Cancel},
    };
    std::vector<std::string> logged;
    // The callback refers to the local vector, so it has to be removed before the test returns.
    setMessageLog([&](const std::string& line) { logged.push_back(line); });
    setUnattended(true);
    for (const auto& [buttons, answer] : table) {
        // The table is checked twice, through the plain lookup and through showMessage, so the two
        // cannot drift apart.
        EXPECT_EQ(unattendedAnswer(buttons), answer);
        EXPECT_EQ(showMessage({"Caption", "the text", buttons, MessageIcon::Error}), answer);
    }
    setUnattended(false);
    setMessageLog({});
    ASSERT_EQ(logged.size(), std::size(table));
    EXPECT_EQ(logged[0], "Caption: the text");
}

TEST(MessageBox, WithoutADisplayItIsAnsweredAndLogged) {
    const char* saved = std::getenv("DISPLAY");
    const std::string previous = saved ? saved : "";
    setenv("DISPLAY", ":65000", 1);
    std::vector<std::string> logged;
    setMessageLog([&](const std::string& line) { logged.push_back(line); });
    // Unattended mode is off here; the unreachable display alone leads to the answer, the same No
    // as in the table.
    EXPECT_EQ(showMessage({"Error initializing", "Error 0x80004005", MessageButtons::YesNo, MessageIcon::Error}),
              MessageAnswer::No);
    setMessageLog({});
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "Error initializing: Error 0x80004005");
    if (saved) {
        setenv("DISPLAY", previous.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

}  // namespace
}  // namespace dornel::platform::window
