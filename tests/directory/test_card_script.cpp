#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "directory/card_script.h"

namespace ft {
namespace {

TEST(CardScript, EmbedsTheScriptFileByteForByte) {
  std::ifstream file(FT_CARD_SCRIPT_PATH, std::ios::binary);
  ASSERT_TRUE(file) << FT_CARD_SCRIPT_PATH;
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_FALSE(content.str().empty());
  EXPECT_EQ(std::string(EXTRACT_DIRECTORY_CARDS_JS), content.str());
}

}  // namespace
}  // namespace ft
