#include "app/main_window.h"
#include "platform/standard_streams.h"

int main() {
  // Before anything is opened: closed streams would be given to it.
  platform::open_standard_streams();
  return app::run_main_window();
}
