#include <cstdio>

int main() {
  std::puts("jarclone-cli " JARCLONE_VERSION);
  return 0;
}
