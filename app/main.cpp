#include "app/main_window.h"
#include "platform/large_memory.h"
#include "platform/standard_streams.h"
#include "zip/byte_buffer.h"

int main() {
  // Before anything is opened: closed streams would be given to it.
  platform::open_standard_streams();
  jar::supply_large_memory({platform::allocate_large, platform::free_large});
  return app::run_main_window();
}
