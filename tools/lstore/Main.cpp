// lstore: the command-line host of the lstpkg component package.
#include "tools/lstore/Cli.h"

int main(int argc, char** argv) {
  return RunLstore(argc, argv);
}
