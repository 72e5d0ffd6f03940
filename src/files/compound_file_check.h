#pragma once
#include <filesystem>

namespace ft {

// Checks the compound-file structure of a legacy XLS workbook, and the record framing of its
// workbook stream, before FreeXL reads it: FreeXL takes sector numbers, chain links, name lengths,
// stream sizes, DIMENSIONS records and text lengths from the file unchecked, so a damaged or
// hostile file could make it read outside its buffers, follow a cyclic chain forever or leak
// memory. Reads only the header, the FAT, the directory and the streams FreeXL reads, one sector
// at a time, each bounded by the file's own sector count. Raises FileError naming the file for a
// structure FreeXL cannot read safely.
void check_compound_file(const std::filesystem::path& path);

}  // namespace ft
