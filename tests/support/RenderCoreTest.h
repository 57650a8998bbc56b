#pragma once
/// A test of something the world draws on the render core. Before each test: the render core's context hooks
/// and the camera's shader parameters installed, the stock core assets mapped, the context started up and made
/// off screen at the fixture's size with its shader manager. After it: the context destroyed, the hooks and the
/// path roots put back. `open` makes the context again after a test destroyed it.

#include "context/ContextHooks.h"

#include <gtest/gtest.h>

namespace dornel::test {

class RenderCoreTest : public ::testing::Test {
protected:
    RenderCoreTest(const char16_t* title, int width, int height) : m_title(title), m_width(width), m_height(height) {}

    void SetUp() override;
    void TearDown() override;

    /// Makes the context at the fixture's size, or at another; a creation error fails the test.
    void open() { open(m_width, m_height); }
    void open(int width, int height);

    corelib::ContextHooks m_savedHooks;

private:
    const char16_t* m_title;
    int m_width;
    int m_height;
};

}  // namespace dornel::test
