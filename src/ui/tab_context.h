#pragma once
// What every tab takes from the window that holds it.
#include <filesystem>

namespace ft {

class Database;
class RecordPages;
class Desktop;
class Signals;
struct JobSettings;

struct TabContext {
  std::filesystem::path exports_dir;
  const Database& db;
  const RecordPages& pages;  // what the result tables show
  Desktop& desktop;
  Signals& signals;  // the workers' only way back to the window
  const JobSettings& job_settings;
};

}  // namespace ft
