#pragma once
// Everything between the application directory and a window ready to show.
#include <filesystem>
#include <memory>

#include "core/app_paths.h"
#include "ui/job_settings.h"

namespace ft {

class Desktop;
class MainWindow;

// Creates the store's folder and the exports folder and builds the window. When a folder cannot be
// created or the database cannot be opened, shows an error box that tells the operator what
// to do and returns nothing; the caller then exits without a window.
std::unique_ptr<MainWindow> open_main_window(const DataLocation& data, const std::filesystem::path& assets_dir,
                                             Desktop& desktop, const JobSettings& job_settings = {});

}  // namespace ft
