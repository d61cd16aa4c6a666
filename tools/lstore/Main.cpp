// lstore: the command-line host of the lstpkg component package.
#include "host/rtl/FileReplace.h"
#include "tools/lstore/cli/Cli.h"

int main(int argc, char** argv) {
  // A write-back cut short by Ctrl-C or a kill leaves no file behind.
  InstallTempFileCleanup();
  return RunLstore(argc, argv);
}
