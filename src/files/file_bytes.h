#pragma once
#include <filesystem>
#include <string>

namespace ft {

// The whole content of a file; FileError "Cannot read <path>: <reason>" when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& path);

// The message of a failure to read `path`.
std::string read_failure(const std::filesystem::path& path, std::string_view reason);

}  // namespace ft
