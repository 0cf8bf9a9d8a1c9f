#pragma once
// Header-only, so that the benchmarks can use it without the test library.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mixalys::test {

// The pipes an office process listens on (its own, and those of its --accept
// arguments). An office that is killed leaves them behind in /tmp, so tests
// and benchmarks note them before they stop their office and remove them after.
inline std::vector<std::string> OfficePipesOf(pid_t pid) {
    std::set<std::string> sockets;  // "socket:[inode]" of the process's descriptors
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        sockets.insert(std::filesystem::read_symlink(fd.path(), ec).string());
    std::vector<std::string> pipes;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // Num RefCount Protocol Flags Type St Inode Path
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, inode, path;
        if (fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path &&
            path.rfind("/tmp/OSL_PIPE_", 0) == 0 && sockets.count("socket:[" + inode + "]"))
            pipes.push_back(path);
    }
    return pipes;
}

}  // namespace mixalys::test
