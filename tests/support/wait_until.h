// Waiting on a condition in tests that watch another process (a program in
// a terminal, a file it writes): poll until the condition holds, bounded by
// wall time rather than by a count of polls, so that a loaded machine or a
// sanitizer build gets the same generous time as a fast one.
#pragma once

#include <chrono>
#include <thread>

namespace test_wait {

// Calls done every 10 ms until it holds, for up to 30 seconds.
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace test_wait
