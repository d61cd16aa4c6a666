// lstore-docs: writes what the build makes from lstore's command line to
// standard output (see Docs.h); not installed.
//
//   lstore-docs man VERSION    the man page lstore.1
//   lstore-docs bash           the bash completion script
#include <iostream>
#include <string>

#include "tools/lstore/cli/Docs.h"

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const auto line = MakeCommandLine(kInstalledPlaces);
  if (what == "man" && argc == 3) {
    std::cout << ManPage(line->App, argv[2]);
  } else if (what == "bash" && argc == 2) {
    std::cout << BashCompletion(line->App);
  } else {
    std::cerr << "usage: lstore-docs man VERSION | bash\n";
    return 2;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
