#pragma once
#include <filesystem>

namespace ft {

// Checks the compound-file structure of a legacy XLS workbook before FreeXL reads it: FreeXL takes
// sector numbers, chain links, name lengths and stream sizes from the file unchecked, so a damaged
// or hostile file could make it read outside its buffers or follow a cyclic chain forever. Reads
// only the header, the FAT, the directory and the chains of the streams FreeXL reads, each bounded
// by the file's own sector count. Raises FileError naming the file for a structure FreeXL cannot
// read safely.
void check_compound_file(const std::filesystem::path& path);

}  // namespace ft
