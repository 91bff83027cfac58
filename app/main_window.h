#pragma once

#include <memory>

#include "app/busy_flag.h"
#include "app/status_text.h"

class Fl_Box;
class Fl_Button;
class Fl_Double_Window;
class Fl_Input;
class Fl_Pack;

namespace app {

struct StatusRefresh;
struct CreateButtonBinding;

// The tool's one window, its shared state and its two callbacks. The UI
// thread makes it after switching on the toolkit's thread support with
// Fl::lock(), and must hold that lock exactly once when it ends it.
class MainWindow {
 public:
  struct Widgets {
    Fl_Double_Window* window;
    Fl_Pack* widget_column;
    Fl_Box* contact_line;
    Fl_Box* file_name_label;
    Fl_Input* file_name_input;
    Fl_Box* output_folder_label;
    Fl_Input* output_folder_input;
    Fl_Box* count_label;
    Fl_Input* count_input;
    Fl_Box* status_line;
    Fl_Button* create_button;
  };

  // Builds and shows the window, creates the shared state and installs the
  // button's action and the status refresh.
  MainWindow();
  // Stops a running batch at its next entry or copy boundary and waits for
  // its worker before the widgets go.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  const Widgets& widgets() const { return widgets_; }
  const std::shared_ptr<StatusText>& status_text() const { return status_text_; }
  const std::shared_ptr<BusyFlag>& busy_flag() const { return busy_flag_; }

 private:
  Widgets widgets_{};
  std::unique_ptr<Fl_Double_Window> window_;
  std::shared_ptr<StatusText> status_text_;
  std::shared_ptr<BusyFlag> busy_flag_;
  std::unique_ptr<CreateButtonBinding> create_button_binding_;
  std::unique_ptr<StatusRefresh> refresh_;
};

// The program: builds the window, runs the event loop until the window
// closes, waits for a running batch; the exit status.
int run_main_window();

}  // namespace app
