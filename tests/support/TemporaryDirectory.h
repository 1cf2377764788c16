#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace kelm::test {

/// A new, empty folder that is removed with all it holds at the end of the scope. Names are relative to the folder.
class TemporaryDirectory {
public:
    TemporaryDirectory() : root_(testing::TempDir() + "kelm-XXXXXX") {
        if (mkdtemp(root_.data()) == nullptr) {
            std::perror(root_.c_str());
            std::abort();
        }
    }

    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    /// The folder's own path, without a trailing separator.
    [[nodiscard]] const std::string& path() const { return root_; }

    /// The path of an entry, which need not exist.
    [[nodiscard]] std::string path(std::string_view name) const { return root_ + '/' + std::string(name); }

    /// Creates or replaces a file, with any folders on the way to it, and returns its path.
    std::string writeFile(std::string_view name, std::string_view content) const {
        const std::filesystem::path file = path(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream stream(file, std::ios::binary);
        EXPECT_TRUE(stream << content << std::flush) << "cannot write " << file;
        return file.string();
    }

    std::string writeFile(std::string_view name, std::span<const uint8_t> content) const {
        return writeFile(name, std::string(content.begin(), content.end()));
    }

    /// A file's bytes. The test fails when there is no such file.
    [[nodiscard]] std::string readFile(std::string_view name) const {
        std::ifstream stream(path(name), std::ios::binary);
        EXPECT_TRUE(stream.is_open()) << "cannot read " << path(name);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }

private:
    std::string root_;
};

}  // namespace kelm::test
