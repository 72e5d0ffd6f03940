#include "jobs/maps_queries_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using Queries = std::vector<MapsQuery>;

class MapsQueriesFile : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& content) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string refusal(const std::string& name, const std::string& content) {
    try {
      read_maps_queries_file(write(name, content));
    } catch (const InvalidArgument& error) {
      return error.what();
    }
    return "(read without refusal)";
  }

  test::TempFolder folder_;
};

TEST_F(MapsQueriesFile, ReadsQueriesInFileOrderFromTextAndCsv) {
  struct Case {
    const char* name;
    std::string content;
    Queries queries;
  };
  const Case cases[] = {
      {"tabs.txt",
       "plumber\tLeeds\n\n  \nroofer \t Bath, Somerset \r\n",
       {{"plumber", "Leeds"}, {"roofer", "Bath, Somerset"}}},
      {"commas.txt",
       "\xEF\xBB\xBF"
       "Keyword, Location\nSEO agency, New York\nbakery,Rome, Italy",
       {{"SEO agency", "New York"}, {"bakery", "Rome, Italy"}}},
      {"quoted.csv",
       "keyword,location\n\"Smith, Jones law\",\"Cork\"\r\n\ncafe,Oslo\n",
       {{"Smith, Jones law", "Cork"}, {"cafe", "Oslo"}}},
      {"tab-separated.CSV", "cafe\tOslo\ncafe\tBergen\n", {{"cafe", "Oslo"}, {"cafe", "Bergen"}}},
      // A header only counts as one on the first line.
      {"late-header.csv", "cafe,Oslo\nkeyword,location\n", {{"cafe", "Oslo"}, {"keyword", "location"}}},
      {"empty.txt", "\n \n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_maps_queries_file(write(c.name, c.content)), c.queries) << c.name;
}

TEST_F(MapsQueriesFile, RefusesALineWithoutBothHalvesByItsNumber) {
  struct Case {
    const char* name;
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      {"q.txt", "plumber\tLeeds\n\nroofer\n",
       "Line 3 of q.txt has no location. Write one search per line: the keyword, a tab or a comma, then the location."},
      {"q.txt", "plumber,  \n", "Line 1 of q.txt has no location."},
      {"q.txt", " , Leeds\n", "Line 1 of q.txt has no keyword."},
      {"q.csv", "keyword,location\ncafe,Oslo\n\n\"roofer\"\n", "Line 4 of q.csv has no location."},
      {"q.csv", "cafe,Oslo,Norway\n", "Line 1 of q.csv has more than a keyword and a location"},
      {"q.xlsx", "cafe,Oslo\n", "Supported queries file types are TXT and CSV."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(c.name, c.content).rfind(c.message, 0), 0u) << c.content << "\n" << refusal(c.name, c.content);
  }
}

TEST_F(MapsQueriesFile, RefusesWhatIsNotAQueriesFile) {
  EXPECT_THROW(read_maps_queries_file(folder_ / "missing.txt"), InvalidArgument);
  std::filesystem::create_directory(folder_ / "folder.txt");
  EXPECT_THROW(read_maps_queries_file(folder_ / "folder.txt"), InvalidArgument);
  const auto large = folder_ / "large.txt";
  std::filesystem::resize_file(write("large.txt", ""), (std::uintmax_t{16} << 20) + 1);
  try {
    read_maps_queries_file(large);
    ADD_FAILURE() << "a file beyond 16 MiB was read";
  } catch (const InvalidArgument& error) {
    EXPECT_EQ(std::string(error.what()), "large.txt is larger than 16 MiB; split it into smaller queries files.");
  }
}

}  // namespace
}  // namespace ft
