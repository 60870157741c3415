#include "replay/AtOnce.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace folderfeed {

void runAtOnce(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::vector<std::exception_ptr> failures(count);
    const auto guarded = [&work, &failures](std::size_t index) {
        try {
            work(index);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    // Without a thread (a process limit reached), the work is done on this
    // one, after the first: later, but never lost.
    std::vector<std::size_t> withoutThread;
    for (std::size_t index = 1; index < count; ++index) {
        try {
            threads.emplace_back(guarded, index);
        } catch (const std::system_error&) {
            withoutThread.push_back(index);
        }
    }
    if (count > 0) {
        guarded(0);
    }
    for (const std::size_t index : withoutThread) {
        guarded(index);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace folderfeed
