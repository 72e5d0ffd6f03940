#pragma once
// What every tab takes from the window that holds it.
#include <filesystem>
#include <memory>

namespace ft {

class Database;
class RecordPages;
class Desktop;
class Signals;
struct JobSettings;

struct TabContext {
  std::filesystem::path exports_dir;
  const Database& db;
  std::shared_ptr<const RecordPages> pages;  // what the result tables show; shared with their background reads
  Desktop& desktop;
  Signals& signals;  // the workers' only way back to the window
  const JobSettings& job_settings;
};

}  // namespace ft
