// gmz: the authoring tool. Builds every data file of a game from loose sources, and back.
#include <iostream>
#include <string>
#include <vector>

#include "gmz_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return glomix::gmz::RunGmz(args, std::cout, std::cerr);
}
