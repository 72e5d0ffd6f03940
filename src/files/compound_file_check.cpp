#include "files/compound_file_check.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/shared_strings_check.h"

namespace ft {

namespace {

constexpr std::string_view SIGNATURE = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t HEADER_BYTES = 512;
constexpr std::size_t HEADER_FAT_SECTORS = 109;
constexpr std::size_t DIRECTORY_ENTRY_BYTES = 128;
constexpr std::size_t NAME_FIELD_BYTES = 64;
constexpr std::uint32_t FREE_SECTOR = 0xFFFFFFFF;
constexpr std::uint32_t END_OF_CHAIN = 0xFFFFFFFE;

constexpr std::size_t SECTOR_SHIFT_AT = 30;
constexpr std::size_t DIRECTORY_START_AT = 48;
constexpr std::size_t MINI_CUTOFF_AT = 56;
constexpr std::size_t MINI_FAT_SECTORS_AT = 64;
constexpr std::size_t DIFAT_START_AT = 68;
constexpr std::size_t DIFAT_SECTORS_AT = 72;
constexpr std::size_t HEADER_FAT_AT = 76;

constexpr std::size_t NAME_LENGTH_AT = 0x40;
constexpr std::size_t START_SECTOR_AT = 0x74;
constexpr std::size_t STREAM_SIZE_AT = 0x78;

constexpr std::uint16_t BOF_RECORD = 0x0809;
constexpr std::uint16_t EOF_RECORD = 0x000A;
constexpr std::uint16_t DIMENSIONS_RECORD = 0x0200;
constexpr std::uint16_t LABEL_RECORD = 0x0204;
constexpr std::uint16_t FORMAT_RECORD = 0x041E;
constexpr std::uint16_t SST_RECORD = 0x00FC;
constexpr std::uint16_t CONTINUE_RECORD = 0x003C;
constexpr std::uint16_t BIFF8_VERSION = 0x0600;
constexpr std::uint16_t MAX_RECORD_BYTES = 8224;

std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                << 8);
}

std::uint32_t le32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(le16(bytes, at)) | static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

// The name as FreeXL compares it: its UTF-16 units up to the first NUL.
bool entry_named(std::string_view entry, std::string_view ascii_name) {
  const std::size_t units = le16(entry, NAME_LENGTH_AT) / 2;
  std::size_t length = 0;
  while (length < units && le16(entry, 2 * length) != 0) ++length;
  if (length != ascii_name.size()) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (le16(entry, 2 * i) != static_cast<unsigned char>(ascii_name[i])) return false;
  }
  return true;
}

struct Stream {
  std::uint32_t start = 0;
  std::uint32_t size = 0;
};

class CompoundFile {
 public:
  explicit CompoundFile(const std::filesystem::path& path) : path_(path), file_(path, std::ios::binary) {
    std::error_code error;
    const auto file_size = std::filesystem::file_size(path, error);
    if (!file_ || error) throw FileError(read_failure(path, "the file cannot be opened"));
    if (file_size >= HEADER_BYTES) header_ = read_at(0, HEADER_BYTES);
    if (!header_.starts_with(SIGNATURE)) throw FileError(read_failure(path, "it is not an XLS workbook"));
    const std::uint16_t shift = le16(header_, SECTOR_SHIFT_AT);
    if (shift != 9 && shift != 12) refuse("its sector size is neither 512 nor 4096 bytes");
    sector_size_ = std::uint32_t{1} << shift;
    // Sector n starts at (n + 1) sector sizes; only whole sectors can be read.
    const std::uintmax_t whole_sectors = file_size / sector_size_;
    sector_count_ = whole_sectors > END_OF_CHAIN ? END_OF_CHAIN - 1 : static_cast<std::uint32_t>(whole_sectors);
    if (sector_count_ > 0) --sector_count_;
  }

  void check() {
    read_fat();
    const auto directory = chain_of(le32(header_, DIRECTORY_START_AT), "directory");
    std::optional<Stream> root;
    std::optional<Stream> workbook;
    for (std::size_t index = 0; index < directory.size(); ++index) {
      const std::string sector = read_sector(directory[index]);
      for (std::size_t at = 0; at < sector.size(); at += DIRECTORY_ENTRY_BYTES) {
        const std::string_view entry = std::string_view(sector).substr(at, DIRECTORY_ENTRY_BYTES);
        const std::uint16_t name_length = le16(entry, NAME_LENGTH_AT);
        if (name_length > NAME_FIELD_BYTES || name_length % 2 != 0) {
          refuse("a directory entry's name length is not that of a name");
        }
        // FreeXL looks for its streams in the first directory sector only, and stops at the workbook.
        if (index != 0 || workbook) continue;
        const Stream stream{le32(entry, START_SECTOR_AT), le32(entry, STREAM_SIZE_AT)};
        if (entry_named(entry, "Root Entry")) root = stream;
        if (entry_named(entry, "Workbook") || entry_named(entry, "Book")) workbook = stream;
      }
    }
    if (workbook) check_workbook_stream(*workbook, root);
  }

 private:
  [[noreturn]] void refuse(std::string_view detail) const {
    throw FileError(read_failure(path_, "the workbook is damaged (" + std::string(detail) +
                                            "); open it in the spreadsheet program and save it again"));
  }

  std::string read_at(std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::size_t>(file_.gcount()) != size) refuse("it ends inside a sector");
    return bytes;
  }

  void require_sector(std::uint32_t sector, std::string_view what) const {
    if (sector >= sector_count_) refuse(std::string(what) + " names a sector beyond the end of the file");
  }

  std::string read_sector(std::uint32_t sector) {
    return read_at((std::uint64_t{sector} + 1) * sector_size_, sector_size_);
  }

  // The FAT as FreeXL assembles it: the sectors the header lists, then those the DIFAT chain lists.
  void read_fat() {
    std::vector<std::uint32_t> fat_sectors;
    for (std::size_t i = 0; i < HEADER_FAT_SECTORS; ++i) {
      const std::uint32_t sector = le32(header_, HEADER_FAT_AT + 4 * i);
      if (sector == FREE_SECTOR) continue;
      require_sector(sector, "the header's FAT list");
      fat_sectors.push_back(sector);
    }
    const std::uint32_t difat_sectors = le32(header_, DIFAT_SECTORS_AT);
    if (difat_sectors > sector_count_) refuse("it claims more DIFAT sectors than it holds");
    const std::size_t per_sector = sector_size_ / 4;
    std::vector<bool> visited(sector_count_);
    std::uint32_t next = le32(header_, DIFAT_START_AT);
    for (std::uint32_t block = 0; block < difat_sectors; ++block) {
      require_sector(next, "the DIFAT chain");
      if (visited[next]) refuse("its DIFAT chain loops");
      visited[next] = true;
      const std::string sector = read_sector(next);
      bool ended = false;
      for (std::size_t i = 0; i < per_sector && !ended; ++i) {
        const std::uint32_t value = le32(sector, 4 * i);
        ended = value == END_OF_CHAIN;
        if (ended) continue;
        // The last entry of a DIFAT sector links to the next one.
        if (i == per_sector - 1) {
          next = value;
        } else if (value != FREE_SECTOR) {
          require_sector(value, "the DIFAT");
          fat_sectors.push_back(value);
        }
      }
      if (ended) break;
    }
    if (fat_sectors.size() > sector_count_) refuse("it lists more FAT sectors than it holds");
    fat_.reserve(fat_sectors.size() * per_sector);
    for (const std::uint32_t sector : fat_sectors) {
      const std::string bytes = read_sector(sector);
      for (std::size_t i = 0; i < per_sector; ++i) fat_.push_back(le32(bytes, 4 * i));
    }
  }

  // The sectors of the chain from `start` to its end mark; each sector is visited once, so a
  // cyclic chain ends after at most sector_count_ steps.
  std::vector<std::uint32_t> chain_of(std::uint32_t start, std::string_view what) const {
    std::vector<std::uint32_t> sectors;
    std::vector<bool> visited(sector_count_);
    for (std::uint32_t sector = start;;) {
      require_sector(sector, "the " + std::string(what) + " chain");
      if (visited[sector]) refuse("its " + std::string(what) + " chain loops");
      visited[sector] = true;
      sectors.push_back(sector);
      if (sector >= fat_.size()) refuse("its " + std::string(what) + " chain leaves the FAT");
      if (fat_[sector] == END_OF_CHAIN) return sectors;
      sector = fat_[sector];
    }
  }

  // The sectors of a stream, as many as its size needs.
  std::vector<std::uint32_t> stream_sectors(const Stream& stream, std::string_view what) const {
    auto sectors = chain_of(stream.start, what);
    const std::uint64_t needed = (std::uint64_t{stream.size} + sector_size_ - 1) / sector_size_;
    if (sectors.size() != needed) refuse("the size of its " + std::string(what) + " does not match its sectors");
    return sectors;
  }

  // FreeXL reads a workbook below the mini-stream cutoff from the start of the mini stream, into a
  // buffer of the mini stream's size; a larger one it reads from its own sector chain.
  void check_workbook_stream(const Stream& workbook, const std::optional<Stream>& root) {
    const std::uint32_t cutoff = le32(header_, MINI_FAT_SECTORS_AT) > 0 ? le32(header_, MINI_CUTOFF_AT) : 0;
    if (workbook.size > cutoff) {
      check_records(stream_sectors(workbook, "workbook stream"), workbook.size, false);
      return;
    }
    if (!root) refuse("its mini stream has no root entry");
    if (workbook.size > root->size) refuse("its workbook stream is larger than the mini stream holding it");
    check_records(stream_sectors(*root, "mini stream"), workbook.size, true);
  }

  // Walks the records of the first `length` bytes of the stream in `sectors` as FreeXL frames them.
  // FreeXL allocates a worksheet's cells at each DIMENSIONS record without freeing those of an
  // earlier one, so a substream may declare its dimensions only once.
  void check_records(const std::vector<std::uint32_t>& sectors, std::uint64_t length, bool in_mini_stream) {
    std::uint32_t buffered = FREE_SECTOR;
    std::string buffer;
    auto byte_at = [&](std::uint64_t position) {
      const std::uint32_t sector = sectors[position / sector_size_];
      if (sector != buffered) {
        buffer = read_sector(sector);
        buffered = sector;
      }
      return static_cast<unsigned char>(buffer[position % sector_size_]);
    };
    auto word_at = [&](std::uint64_t position) {
      return static_cast<std::uint16_t>(byte_at(position) | byte_at(position + 1) << 8);
    };
    // The BIFF version of the workbook's first BOF record, which FreeXL reads all records by.
    std::optional<bool> biff8;
    int dimensions = 0;
    SharedStringsCheck shared_strings;
    std::uint16_t last_type = 0;  // of the last record that continues no other
    for (std::uint64_t position = 0; position + 4 <= length;) {
      const std::uint16_t type = word_at(position);
      const std::uint16_t size = word_at(position + 2);
      // FreeXL ends the stream at these.
      if (size > MAX_RECORD_BYTES || (!in_mini_stream && type == 0 && size == 0)) return;
      const std::uint64_t body = position + 4;
      const std::uint64_t end = body + size;
      if (end > length) return;
      auto word = [&](std::size_t at) { return at + 2 <= size ? word_at(body + at) : std::uint16_t{0}; };
      if (!biff8 && type == BOF_RECORD) biff8 = word(0) == BIFF8_VERSION;
      if (type == EOF_RECORD) {
        dimensions = 0;
      } else if (type == DIMENSIONS_RECORD && ++dimensions > 1) {
        refuse("a worksheet declares its dimensions more than once");
      }
      // FreeXL copies as many characters as a text cell or number format claims, from within the
      // record or beyond it.
      if (type == LABEL_RECORD && biff8) require_text_within(word(6), body + 8, end, *biff8, byte_at);
      if (type == FORMAT_RECORD && biff8 && *biff8) require_text_within(word(2), body + 4, end, true, byte_at);
      if (type == SST_RECORD || (type == CONTINUE_RECORD && last_type == SST_RECORD)) {
        std::string record;
        for (std::uint64_t at = body; at < end; ++at) record.push_back(static_cast<char>(byte_at(at)));
        if (!shared_strings.follow(type == SST_RECORD, record)) refuse("a shared text runs beyond its record");
      }
      if (type != CONTINUE_RECORD) last_type = type;
      position = end;
    }
  }

  // A text of `characters` whose BIFF8 header (or BIFF5 bytes) start at `text`, within the record
  // ending at `end`.
  template <typename ByteAt>
  void require_text_within(std::uint16_t characters, std::uint64_t text, std::uint64_t end, bool biff8,
                           const ByteAt& byte_at) const {
    std::uint64_t text_end = text + characters;
    if (biff8) {
      if (text + 1 > end) refuse("a text runs beyond its record");
      const unsigned char flags = byte_at(text);
      const std::uint64_t header = 1 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
      text_end = text + header + std::uint64_t{characters} * ((flags & 0x01) ? 2 : 1);
    }
    if (text_end > end) refuse("a text runs beyond its record");
  }

  const std::filesystem::path& path_;
  std::ifstream file_;
  std::string header_;
  std::uint32_t sector_size_ = 0;
  std::uint32_t sector_count_ = 0;
  std::vector<std::uint32_t> fat_;
};

}  // namespace

void check_compound_file(const std::filesystem::path& path) { CompoundFile(path).check(); }

}  // namespace ft
