// gmz: the authoring tool.
#include <cstdio>

int main(int, char**) {
  std::fputs("usage: gmz list|extract|pack|build ...\n", stderr);
  return 2;
}
