// The recent links' files in memory, for the core's unit suite: one text per path, a
// file that cannot be read or written where a test says so, and the largest read asked
// for. The real stores are proven by each backend's contract suite (tests/contract).
#pragma once

#include "history/list_file_store.h"

#include <map>
#include <set>

namespace zefra::fakes {

class FakeListFileStore final : public ListFileStore {
public:
    std::map<std::filesystem::path, std::string> files;
    std::set<std::filesystem::path> unreadable;
    std::set<std::filesystem::path> unwritable;
    std::size_t largestRead = 0;
    int locksHeld = 0;
    int writesUnderLock = 0;

    std::optional<std::string> Read(const std::filesystem::path& file,
                                    std::size_t maxBytes) override {
        largestRead = std::max(largestRead, maxBytes);
        if (unreadable.contains(file)) {
            return std::nullopt;
        }
        const auto found = files.find(file);
        return found == files.end() ? std::string() : found->second.substr(0, maxBytes);
    }

    std::unique_ptr<Lock> LockList(const std::filesystem::path&) override {
        class Held final : public Lock {
        public:
            explicit Held(int& count) : count_(count) { ++count_; }
            ~Held() override { --count_; }

        private:
            int& count_;
        };
        return std::make_unique<Held>(locksHeld);
    }

    bool Replace(const std::filesystem::path& file, std::string_view content) override {
        if (unwritable.contains(file)) {
            return false;
        }
        writesUnderLock += locksHeld > 0 ? 1 : 0;
        files[file] = std::string(content);
        return true;
    }
};

} // namespace zefra::fakes
