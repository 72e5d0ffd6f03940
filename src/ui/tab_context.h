#pragma once
// What every tab takes from the window that holds it.
#include <filesystem>

namespace ft {

class Database;
class Desktop;

struct TabContext {
  std::filesystem::path base_dir;  // the application directory; exports go to its exports/ folder
  const Database& db;
  Desktop& desktop;
};

}  // namespace ft
