/*
 * Installs the fatal terminate handler, then exits with status 0.
 */
#include "host/fatal.h"

int main() {
  veldrin::host::install_fatal_terminate_handler();
  return 0;
}
