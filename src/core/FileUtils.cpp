#include "core/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "core/jni/AndroidUtils.h"
#include "core/linux/FileDescriptor.h"

namespace kelm::core {
namespace {

/// The type bits of the mode of the entry that `path` leads to, or 0 when it cannot be examined.
mode_t entryType(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

using Directory = std::unique_ptr<DIR, DirectoryCloser>;

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == pathSeparator()) path.pop_back();
    return path;
}

void appendNames(DIR* directory, std::vector<std::string>& names, DirectoryVisitor* visitor, bool includeDirectories) {
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || (entry->d_type == DT_DIR && !includeDirectories)) continue;
        names.emplace_back(name);
        if (visitor != nullptr) visitor->visit(entry->d_name);
    }
}

/// The directory `name` in `parent`, unless it is a link or no directory.
Directory openDirectoryAt(int parent, const char* name) {
    const int handle = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return nullptr;
    Directory directory(::fdopendir(handle));
    if (!directory) ::close(handle);
    return directory;
}

/// The type bits of the mode of the entry `name` in `parent` itself, or 0 when it cannot be examined.
mode_t entryTypeAt(int parent, const char* name) {
    struct stat status {};
    return ::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0 ? status.st_mode & S_IFMT : 0;
}

/// Removes what it can of the entry `name` in `parent` and returns whether it is gone. What lies below is reached from
/// the open directories above it and never by its path, so a directory that someone swaps for a link meanwhile is not
/// followed.
bool removeEntryAt(int parent, const char* name) {
    const mode_t type = entryTypeAt(parent, name);
    if (type == S_IFREG || type == S_IFLNK) return ::unlinkat(parent, name, 0) == 0;
    if (type != S_IFDIR) return false;

    if (const Directory directory = openDirectoryAt(parent, name)) {
        std::vector<std::string> names;
        appendNames(directory.get(), names, nullptr, /*includeDirectories=*/true);
        for (const std::string& entry : names) removeEntryAt(::dirfd(directory.get()), entry.c_str());
    }
    // This fails when anything is left, so the failures above need no record.
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

bool fileExists(const std::string& path) {
    return entryType(path) != 0;
}

bool isDirectory(const std::string& path) {
    return entryType(path) == S_IFDIR;
}

bool isRegularFile(const std::string& path) {
    return entryType(path) == S_IFREG;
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
    const Directory directory(::opendir(path.c_str()));
    if (!directory) return false;
    appendNames(directory.get(), names, visitor, includeDirectories);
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
    // With a separator after it, a link is followed even when links are not.
    const std::string directory = withoutTrailingSeparators(path);
    return entryTypeAt(AT_FDCWD, directory.c_str()) == S_IFDIR && removeEntryAt(AT_FDCWD, directory.c_str());
}

}  // namespace kelm::core
