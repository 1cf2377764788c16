#include "core/FileUtils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

#include "core/jni/AndroidUtils.h"
#include "core/linux/FileDescriptor.h"

namespace kelm::core {
namespace {

enum class Links { Follow, Keep };

/// The type bits of an entry's mode, or 0 when it cannot be examined.
mode_t entryType(const std::string& path, Links links) {
    struct stat status {};
    const int result = links == Links::Follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    return result == 0 ? status.st_mode & S_IFMT : 0;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == pathSeparator()) path.pop_back();
    return path;
}

/// Removes what it can of a directory that is known not to be a link.
bool removeTree(const std::string& directory) {
    std::vector<std::string> names;
    if (listDirectory(directory, names, nullptr, /*includeDirectories=*/true)) {
        const std::string prefix = directory + pathSeparator();
        for (const std::string& name : names) {
            const std::string entry = prefix + name;
            const mode_t type = entryType(entry, Links::Keep);
            if (type == S_IFDIR) removeTree(entry);
            if (type == S_IFREG || type == S_IFLNK) std::remove(entry.c_str());
        }
    }
    // This fails when anything is left, so the failures above need no record.
    return ::rmdir(directory.c_str()) == 0;
}

}  // namespace

bool fileExists(const std::string& path) {
    return entryType(path, Links::Follow) != 0;
}

bool isDirectory(const std::string& path) {
    return entryType(path, Links::Follow) == S_IFDIR;
}

bool isRegularFile(const std::string& path) {
    return entryType(path, Links::Follow) == S_IFREG;
}

std::string tempDirectory() {
    const std::string path = AndroidUtils::tempPath().value_or("");
    return path.empty() ? "/sdcard/" : path;
}

std::string defaultFontPath() {
    return "/system/fonts/DroidSans.ttf";
}

std::string resourcePath(const char* name) {
    return std::string("/sdcard/res/") + (name != nullptr ? name : "");
}

bool listDirectory(const std::string& path, std::vector<std::string>& names, DirectoryVisitor* visitor,
                   bool includeDirectories) {
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(path.c_str()));
    if (!directory) return false;

    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || (entry->d_type == DT_DIR && !includeDirectories)) continue;
        names.emplace_back(name);
        if (visitor != nullptr) visitor->visit(entry->d_name);
    }
    return true;
}

bool filesDiffer(const std::string& pathA, const std::string& pathB) {
    FileDescriptor fileA(pathA.c_str(), FileDescriptor::Access::Read);
    FileDescriptor fileB(pathB.c_str(), FileDescriptor::Access::Read);

    constexpr size_t kPieceSize = 4096;
    std::array<char, kPieceSize> pieceA;
    std::array<char, kPieceSize> pieceB;
    while (true) {
        const std::optional<size_t> count = fileA.read(pieceA);
        if (!count || fileB.read(pieceB) != count) return true;
        if (!std::equal(pieceA.begin(), pieceA.begin() + *count, pieceB.begin())) return true;
        if (*count < kPieceSize) return false;
    }
}

bool removeRecursively(const std::string& path) {
    // With a separator after it, a link is followed even by the query that keeps links.
    const std::string directory = withoutTrailingSeparators(path);
    return entryType(directory, Links::Keep) == S_IFDIR && removeTree(directory);
}

}  // namespace kelm::core
