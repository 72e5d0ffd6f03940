/*
 * Checks how read_maps_queries_file turns a TXT or CSV file into keyword and location pairs, and
 * with which message it turns a file away. The fixture writes each content to a real file in a
 * temporary folder, and a test then compares the queries returned or the text of the
 * InvalidArgument thrown. Messages are compared word for word in places, so a change of wording in
 * the reader has to be made here too.
 */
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
    // Binary mode keeps \r\n and the raw bytes as given. The stream is a temporary, so it is
    // flushed and closed at the end of this statement, before the reader opens the path.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Gives a fixed text that matches no expected message when the file is read after all, so a
  // missing exception shows up as a failed comparison.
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
  // A tab wins over a comma, which lets "Bath, Somerset" keep its comma. Without a tab a TXT line
  // is split at its first comma, so "bakery,Rome, Italy" gives the location "Rome, Italy".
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

TEST_F(MapsQueriesFile, ControlCharactersNeverReachASearch) {
  using namespace std::string_literals;  // the contents hold NUL bytes
  struct Case {
    const char* name;
    std::string content;
    Queries queries;
  };
  // A run of control characters inside a value becomes one space and is dropped at the ends, so
  // "Le\0\0eds" gives "Le eds". The literal after \x7F is split because c, a, f and e are hex
  // digits and would be read as part of the escape.
  const Case cases[] = {
      {"nul.txt", "plu\0mber\tLe\0\0eds\n"s, {{"plu mber", "Le eds"}}},
      {"only-nul.txt", "\0\0\0\n\0\t\0\ncafe\tOslo\n"s, {{"cafe", "Oslo"}}},
      {"c1-and-delete.txt",
       "\x7F"
       "cafe\xC2\x80\xC2\x9F,\x1B[31mOslo\n",
       {{"cafe", "[31mOslo"}}},
      {"line-break.csv", "\"cafe\r\nbar\",\"Oslo\x01\"\n", {{"cafe bar", "Oslo"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_maps_queries_file(write(c.name, c.content)), c.queries) << c.name;
}

TEST_F(MapsQueriesFile, WarnsOfALineBreakInsideQuotes) {
  std::vector<std::string> warnings;
  const auto warn = [&](const std::string& warning) { warnings.push_back(warning); };
  const Queries queries =
      read_maps_queries_file(write("q.csv", "cafe,Oslo\n\"cafe\nbar,Bergen\",Norway\ntea,Rome\n"), warn);
  EXPECT_EQ(queries, (Queries{{"cafe", "Oslo"}, {"cafe bar,Bergen", "Norway"}, {"tea", "Rome"}}));
  EXPECT_EQ(warnings, std::vector<std::string>{"Line 2 of q.csv holds a line break inside quotes, read as a space; "
                                               "check that no closing quote is missing."});
}

TEST_F(MapsQueriesFile, RefusesASearchLongerThanItsLimitByItsLine) {
  EXPECT_EQ(MAX_SEARCH_CHARACTERS, 500u);
  // Keyword, one space and location: 250 + 1 + 249 characters, "é" counting as one.
  const std::string keyword(250, 'k');
  std::string location;
  // Each é takes two bytes, so the line holds 749 bytes but 500 characters; counting bytes would
  // refuse it.
  for (int i = 0; i < 249; ++i) location += "\xC3\xA9";
  EXPECT_EQ(read_maps_queries_file(write("q.txt", keyword + "\t" + location + "\n")).size(), 1u);
  EXPECT_EQ(refusal("q.txt", "cafe\tOslo\n" + keyword + "\t" + location + "x\n"),
            "Line 2 of q.txt holds a search of 501 characters. A search can be at most 500 characters long.");
  // The file stays below 16 MiB, so it is the search length that refuses it: 4 + 1 + 15,000,000
  // characters.
  EXPECT_EQ(refusal("q.txt", "cafe\t" + std::string(15'000'000, 'o') + "\n"),
            "Line 1 of q.txt holds a search of 15000005 characters. A search can be at most 500 characters long.");
}

TEST_F(MapsQueriesFile, RefusesTextThatIsNotUtf8OrNotWellFormedCsv) {
  struct Case {
    const char* name;
    std::string content;
    std::string reason;
  };
  const Case cases[] = {
      {"latin1.txt", "cafe\tOslo\ncaf\xE9\tParis\n", "it is not UTF-8 text (line 2); save it as UTF-8 and try again"},
      {"latin1.csv", "caf\xE9,Paris\n", "it is not UTF-8 text (line 1); save it as CSV UTF-8 and try again"},
      {"unclosed.csv", "cafe,Oslo\n\"tea,Rome\n", "the quoted field that starts on line 2 is never closed"},
  };
  for (const auto& c : cases) {
    const std::string message = refusal(c.name, c.content);
    EXPECT_NE(message.find(c.name), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(c.reason)) << message;
  }
}

TEST_F(MapsQueriesFile, RefusesALineWithoutBothHalvesByItsNumber) {
  struct Case {
    const char* name;
    std::string content;
    std::string message;
  };
  // Blank lines and the header count towards the line number. A CSV row with a third field is
  // refused, whereas a TXT line keeps everything after its first comma as the location.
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
    // rfind from position 0 can match only at the start, so the expected text may be just the
    // beginning of the message.
    EXPECT_EQ(refusal(c.name, c.content).rfind(c.message, 0), 0u) << c.content << "\n" << refusal(c.name, c.content);
  }
}

TEST_F(MapsQueriesFile, RefusesWhatIsNotAQueriesFile) {
  EXPECT_THROW(read_maps_queries_file(folder_ / "missing.txt"), InvalidArgument);
  std::filesystem::create_directory(folder_ / "folder.txt");
  EXPECT_THROW(read_maps_queries_file(folder_ / "folder.txt"), InvalidArgument);
  const auto large = folder_ / "large.txt";
  // Sets the size to 16,777,217 bytes, one beyond the limit, without writing that much content.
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
