#include "app/main_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

namespace app {

int run_main_window() {
  Fl::lock();
  Fl_Double_Window window(200, 210);
  window.copy_label("Tool tạo JAR - velkaro");
  window.end();
  window.show();
  return Fl::run();
}

}  // namespace app
