/*
 * Reads a compound file, a small file system within one file, and returns the content of a named
 * stream below its root. The constructor loads the whole file, checks the header, then builds fat_
 * and after it entries_, since the directory is itself a chain in the FAT. Later stream() finds an
 * entry by name and collects its bytes through the FAT, or through the mini FAT if the stream is
 * shorter than the cutoff. Sector numbers are checked against the size of the file before use, and
 * a chain that loops is refused.
 */
#include "files/compound_file.h"

#include "core/ascii.h"
#include "files/file_bytes.h"
#include "files/workbook_refusal.h"

namespace ft {

namespace {

constexpr std::string_view SIGNATURE = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t HEADER_BYTES = 512;
// These four-byte numbers fill the header to its end: 76 + 4 * 109 = 512.
constexpr std::size_t HEADER_FAT_SECTORS = 109;
constexpr std::size_t ENTRY_BYTES = 128;
constexpr std::size_t NAME_FIELD_BYTES = 64;
constexpr std::uint32_t FREE_SECTOR = 0xFFFFFFFF;
constexpr std::uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr std::uint32_t NO_ENTRY = 0xFFFFFFFF;

// Byte offsets within the header.
constexpr std::size_t SECTOR_SHIFT_AT = 30;
constexpr std::size_t MINI_SECTOR_SHIFT_AT = 32;
constexpr std::size_t FAT_SECTORS_AT = 44;
constexpr std::size_t DIRECTORY_START_AT = 48;
constexpr std::size_t MINI_CUTOFF_AT = 56;
constexpr std::size_t MINI_FAT_START_AT = 60;
constexpr std::size_t DIFAT_START_AT = 68;
constexpr std::size_t DIFAT_SECTORS_AT = 72;
constexpr std::size_t HEADER_FAT_AT = 76;

// Byte offsets within one directory entry; the name field takes up the 64 bytes before the first
// of them.
constexpr std::size_t NAME_LENGTH_AT = 0x40;
constexpr std::size_t TYPE_AT = 0x42;
constexpr std::size_t LEFT_AT = 0x44;
constexpr std::size_t RIGHT_AT = 0x48;
constexpr std::size_t CHILD_AT = 0x4C;
constexpr std::size_t START_SECTOR_AT = 0x74;
constexpr std::size_t STREAM_SIZE_AT = 0x78;

constexpr std::uint8_t STREAM_ENTRY = 2;
constexpr std::uint8_t ROOT_ENTRY = 5;

// Does no bounds check of its own: the caller must make sure that at + 1 lies inside `bytes`.
std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                << 8);
}

std::uint32_t le32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(le16(bytes, at)) | static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

// The name for comparison with ASCII names: its UTF-16 units up to the first NUL, ASCII letters in
// lower case, every unit beyond ASCII as one byte that no ASCII name holds.
std::string entry_name(std::string_view entry) {
  // The length field counts bytes, so it is halved. The cap keeps a false length from reading the
  // fields behind the name as characters.
  const std::size_t units = std::min<std::size_t>(le16(entry, NAME_LENGTH_AT), NAME_FIELD_BYTES) / 2;
  std::string name;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t unit = le16(entry, 2 * i);
    if (unit == 0) break;
    name += unit < 0x80 ? ascii_lower(static_cast<char>(unit)) : '\x80';
  }
  return name;
}

}  // namespace

CompoundFile::CompoundFile(const std::filesystem::path& path) : path_(path), bytes_(read_file_bytes(path)) {
  if (bytes_.size() < HEADER_BYTES || !bytes_.starts_with(SIGNATURE)) {
    refuse_foreign_file(path, "neither XLSX nor XLS");
  }
  const std::uint16_t shift = le16(bytes_, SECTOR_SHIFT_AT);
  if (shift != 9 && shift != 12) refuse("its sector size is neither 512 nor 4096 bytes");
  sector_size_ = std::uint32_t{1} << shift;
  const std::uint16_t mini_shift = le16(bytes_, MINI_SECTOR_SHIFT_AT);
  // As shift is at most 12, this also keeps the shift by mini_shift below within 32 bits.
  if (mini_shift >= shift) refuse("its mini sectors are not smaller than its sectors");
  mini_sector_size_ = std::uint32_t{1} << mini_shift;
  mini_cutoff_ = le32(bytes_, MINI_CUTOFF_AT);
  // Sector n starts at (n + 1) sector sizes; a last sector cut short counts.
  const std::uint64_t after_header = bytes_.size() > sector_size_ ? bytes_.size() - sector_size_ : 0;
  // Rounds up. A file of 1300 bytes with 512-byte sectors has 788 bytes after the header, hence 2
  // sectors, the second only 276 bytes long.
  const std::uint64_t sectors = (after_header + sector_size_ - 1) / sector_size_;
  // The cap keeps the count below the special marks, so END_OF_CHAIN and FREE_SECTOR can never
  // pass as sector numbers.
  sector_count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, END_OF_CHAIN - 1));
  read_fat();
  read_directory();
  // root_children() and mini_stream_bytes() take entries_.front() as the root without checking
  // again.
  if (entries_.empty() || entries_.front().type != ROOT_ENTRY) refuse("its directory does not begin with a root entry");
}

// The checks rely on this not returning: the code after them indexes with the values they tested.
void CompoundFile::refuse(std::string_view detail) const { refuse_damaged_workbook(path_, detail); }

// `number` must be below sector_count_, otherwise the start can lie beyond the file and substr
// throws. The last sector may come back shorter than sector_size_.
std::string_view CompoundFile::sector(std::uint32_t number) const {
  const std::uint64_t start = (std::uint64_t{number} + 1) * sector_size_;
  return std::string_view(bytes_).substr(start, sector_size_);
}

// The FAT: the sectors the header lists, then those the DIFAT chain lists, as many as the header
// says there are.
void CompoundFile::read_fat() {
  const std::uint32_t fat_sectors = le32(bytes_, FAT_SECTORS_AT);
  // Ties the size of the table to that of the file before memory is reserved for it.
  if (fat_sectors > sector_count_) refuse("it claims more FAT sectors than it holds");
  std::vector<std::uint32_t> listed;
  for (std::size_t i = 0; i < HEADER_FAT_SECTORS && listed.size() < fat_sectors; ++i) {
    listed.push_back(le32(bytes_, HEADER_FAT_AT + 4 * i));
  }
  // A 512-byte sector holds 128 numbers; in a DIFAT sector, 127 of them list FAT sectors and the
  // last one is the link.
  const std::size_t per_sector = sector_size_ / 4;
  std::vector<bool> visited(sector_count_);
  std::uint32_t next = le32(bytes_, DIFAT_START_AT);
  for (std::uint32_t block = le32(bytes_, DIFAT_SECTORS_AT); block > 0 && listed.size() < fat_sectors; --block) {
    if (next >= sector_count_) refuse("its DIFAT chain names a sector beyond the end of the file");
    if (visited[next]) refuse("its DIFAT chain loops");
    visited[next] = true;
    const std::string_view difat = sector(next);
    // The last entry of a DIFAT sector links to the next one.
    for (std::size_t i = 0; i + 1 < per_sector && 4 * i + 4 <= difat.size() && listed.size() < fat_sectors; ++i) {
      listed.push_back(le32(difat, 4 * i));
    }
    // A sector cut short has lost its link. If FAT sectors are still due, the end mark put in its
    // place gets the file refused, by the range check of the next round or by the check after the
    // loop.
    next = difat.size() == sector_size_ ? le32(difat, sector_size_ - 4) : END_OF_CHAIN;
  }
  if (listed.size() < fat_sectors) refuse("its FAT is listed only in part");
  fat_.reserve(listed.size() * per_sector);
  // The order of the list matters, as entry n of the joined table names the successor of sector n.
  // With 512-byte sectors, the second FAT sector begins with the entry for sector 128.
  for (const std::uint32_t number : listed) {
    if (number >= sector_count_) refuse("its FAT names a sector beyond the end of the file");
    const std::string_view table = sector(number);
    for (std::size_t at = 0; at + 4 <= table.size(); at += 4) fat_.push_back(le32(table, at));
  }
}

// The sectors of the chain from `start` in `table` to its end mark; each of the `limit` sectors is
// visited once at most, so a cyclic chain ends after `limit` steps.
std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                               std::size_t limit, std::string_view what) const {
  std::vector<std::uint32_t> sectors;
  std::vector<bool> visited(limit);
  // With table[5] = 6 and table[6] = END_OF_CHAIN, a start of 5 gives {5, 6}. A start that is
  // itself the end mark gives an empty chain.
  for (std::uint32_t number = start; number != END_OF_CHAIN; number = table[number]) {
    // The limit guards the data the caller will read, the table size guards the lookup of the next
    // step; the table can be shorter than the limit.
    if (number >= limit || number >= table.size()) {
      refuse("its " + std::string(what) + " chain names a sector beyond the end of the file");
    }
    if (visited[number]) refuse("its " + std::string(what) + " chain loops");
    visited[number] = true;
    sectors.push_back(number);
  }
  return sectors;
}

// The first `size` bytes of the chain from `start` in the FAT, or as many as it holds.
std::string CompoundFile::chain_bytes(std::uint32_t start, std::uint64_t size, std::string_view what) const {
  std::string content;
  // The chain is followed to its end before anything is copied, so damage behind the first `size`
  // bytes also refuses the file.
  for (const std::uint32_t number : chain(start, fat_, sector_count_, what)) {
    if (content.size() >= size) break;
    content += sector(number);
  }
  if (content.size() > size) content.resize(size);
  return content;
}

void CompoundFile::read_directory() {
  // No length is read for the directory: the size of all sectors together serves as the bound, and
  // the end of the chain decides.
  const std::string directory =
      chain_bytes(le32(bytes_, DIRECTORY_START_AT), std::uint64_t{sector_count_} * sector_size_, "directory");
  for (std::size_t at = 0; at + ENTRY_BYTES <= directory.size(); at += ENTRY_BYTES) {
    const std::string_view entry = std::string_view(directory).substr(at, ENTRY_BYTES);
    // Entries of every type are kept, unused ones too, because left, right and child are positions
    // in this list.
    entries_.push_back({entry_name(entry), static_cast<std::uint8_t>(entry[TYPE_AT]), le32(entry, LEFT_AT),
                        le32(entry, RIGHT_AT), le32(entry, CHILD_AT), le32(entry, START_SECTOR_AT),
                        le32(entry, STREAM_SIZE_AT)});
  }
}

// The first `size` bytes of the chain from `start` in the mini FAT, or as many as it holds: the
// mini stream is the root's own stream, cut into mini sectors.
std::string CompoundFile::mini_stream_bytes(std::uint32_t start, std::uint64_t size) const {
  const Entry& root = entries_.front();
  const std::string mini_stream = chain_bytes(root.start, root.size, "mini stream");
  std::vector<std::uint32_t> mini_fat;
  // Without a mini FAT the table stays empty, and any start other than the end mark is then
  // refused by chain().
  if (const std::uint32_t table_start = le32(bytes_, MINI_FAT_START_AT); table_start != END_OF_CHAIN) {
    const std::string table = chain_bytes(table_start, std::uint64_t{sector_count_} * sector_size_, "mini FAT");
    for (std::size_t at = 0; at + 4 <= table.size(); at += 4) mini_fat.push_back(le32(table, at));
  }
  std::string content;
  const std::size_t mini_sectors = (mini_stream.size() + mini_sector_size_ - 1) / mini_sector_size_;
  for (const std::uint32_t number : chain(start, mini_fat, mini_sectors, "mini stream")) {
    if (content.size() >= size) break;
    // Mini sectors count from the first byte of the mini stream, with no header before them: at 64
    // bytes each, number 3 starts at byte 192.
    content += std::string_view(mini_stream).substr(std::size_t{number} * mini_sector_size_, mini_sector_size_);
  }
  if (content.size() > size) content.resize(size);
  return content;
}

// The entries of the root's tree of children, each visited once, without recursion.
std::vector<std::size_t> CompoundFile::root_children() const {
  std::vector<std::size_t> children;
  std::vector<bool> visited(entries_.size());
  std::vector<std::uint32_t> pending{entries_.front().child};
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    // Absent links, links out of range and entries already seen are passed over, not refused, so a
    // damaged tree still yields what can be reached.
    if (index == NO_ENTRY || index >= entries_.size() || visited[index]) continue;
    visited[index] = true;
    children.push_back(index);
    // Only the siblings are followed, not the entry's own child, so streams inside a nested
    // storage are not found.
    pending.push_back(entries_[index].right);
    pending.push_back(entries_[index].left);
  }
  return children;
}

// The order of `names` is the order of preference: a later name is tried only when no stream bears
// an earlier one. The result can be shorter than the entry's size if its chain ends early; nullopt
// means that no name matched.
std::optional<std::string> CompoundFile::stream(std::initializer_list<std::string_view> names) const {
  const auto children = root_children();
  for (const std::string_view name : names) {
    for (const std::size_t index : children) {
      const Entry& entry = entries_[index];
      if (entry.type != STREAM_ENTRY || entry.name != ascii_lower(name)) continue;
      // The entry's size alone tells which table its start belongs to: with a cutoff of 4096, a
      // stream of 4095 bytes lies in the mini stream and one of 4096 in ordinary sectors.
      if (entry.size >= mini_cutoff_) return chain_bytes(entry.start, entry.size, "stream");
      return mini_stream_bytes(entry.start, entry.size);
    }
  }
  return std::nullopt;
}

}  // namespace ft
