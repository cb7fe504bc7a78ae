// Scratch names that belong to the running test: ctest runs the tests of
// every binary at the same time, so two tests that pick the same name for
// their scratch directory must not end up sharing (and clearing) it.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace script_run {

// "Suite.Test/name" inside a test, name alone outside one.
inline std::string TestScratchName(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        return name;
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test) {
        if (c == '/')
            c = '_';
    }
    return test + "/" + name;
}

}  // namespace script_run
