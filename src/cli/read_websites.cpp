// read-websites: the website addresses of a website list file, one per line.
#include <iostream>
#include <string>

#include "cli/command.h"
#include "files/website_list.h"

namespace ft::cli {
namespace {

int run_read_websites(const Args& args) {
  if (args.positional.size() != 1) throw UsageError("read-websites takes exactly one FILE");
  for (const std::string& website : read_website_file(args.positional.front())) std::cout << website << '\n';
  std::cout.flush();
  return std::cout ? 0 : 1;
}

const Registration READ_WEBSITES_COMMAND{Command{
    "read-websites",
    "read-websites FILE",
    "Print the distinct, normalised website addresses of a TXT, CSV, XLSX or XLS website list, "
    "one per line, in file order.",
    {},
    run_read_websites,
}};

}  // namespace
}  // namespace ft::cli
