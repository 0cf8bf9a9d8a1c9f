#pragma once
// The commands of mixalys-cli. Each returns the process's exit status:
// 0 success, 1 analysis or file error, 2 usage error.

#include <filesystem>
#include <string>
#include <vector>

namespace mixalys::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

int RunAnalyseCommand(const std::vector<std::string>& args, const std::filesystem::path& executable);
int RunBatchCommand(const std::vector<std::string>& args, const std::filesystem::path& executable);
int RunCalibrateCommand(const std::vector<std::string>& args);

}  // namespace mixalys::cli
