#pragma once

#include <string>
#include <vector>

namespace kelm {

/// Is told of each entry that `core::listDirectory` lists.
class DirectoryVisitor {
public:
    virtual ~DirectoryVisitor() = default;
    virtual void visit(const char* name) = 0;
};

// Paths are byte strings and are never normalised. Symbolic links are followed unless a function says otherwise.
namespace core {

/// Whether there is a reachable entry of any kind at `path`.
[[nodiscard]] bool fileExists(const std::string& path);
[[nodiscard]] bool isDirectory(const std::string& path);
[[nodiscard]] bool isRegularFile(const std::string& path);

[[nodiscard]] constexpr char pathSeparator() {
    return '/';
}

/// The folder that the application names for temporary files, or "/sdcard/" when it names none.
[[nodiscard]] std::string tempDirectory();

[[nodiscard]] std::string defaultFontPath();

/// The path of a file in the device's resource folder; of the folder itself for a null name.
[[nodiscard]] std::string resourcePath(const char* name);

/// Appends the names in a directory, without "." and "..", in the order of the file system, and shows each to
/// `visitor` when there is one. Entries whose kind the file system does not list count as files.
/// Returns false, with `names` untouched, when the directory cannot be opened.
[[nodiscard]] bool listDirectory(const std::string& path, std::vector<std::string>& names, DirectoryVisitor* visitor,
                                 bool includeDirectories);

/// False only when both files can be read and hold the same bytes.
[[nodiscard]] bool filesDiffer(const std::string& pathA, const std::string& pathB);

/// Removes a directory with the directories, files and links in it, and returns whether it is gone.
///
/// Links are never followed, and `path` itself must not be one. Devices, pipes and sockets stay, and so do the
/// directories above them; a failure does not stop the removal of the rest.
[[nodiscard]] bool removeRecursively(const std::string& path);

}  // namespace core
}  // namespace kelm
