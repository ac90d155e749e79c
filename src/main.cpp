// The program's entry point: a placeholder until the terminal console lands.
#include <cstdio>

int main() {
  std::fputs("quendril: the terminal console is not built yet\n", stderr);
  return 0;
}
