#include "app/main_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Pack.H>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/refresh_status.h"
#include "app/window_icon.h"
#include "app/window_launcher.h"
#include "app/window_status_channel.h"
#include "assets/icon.h"
#include "batch/batch_texts.h"
#include "platform/console.h"
#include "platform/exit_guard.h"

namespace app {
namespace {

constexpr int kWindowWidth = 200;
constexpr int kWindowHeight = 210;
constexpr int kColumnWidth = 180;
constexpr int kColumnHeight = 210;
constexpr Fl_Align kLeftInside = FL_ALIGN_LEFT | FL_ALIGN_INSIDE;
// How long a closing window waits for a batch to stop, as the command line
// waits after a stop.
constexpr std::chrono::milliseconds kStopGrace{500};

// A row of the column: the vertical pack places it and gives it the column's width,
// so only its height is its own.
template <class W>
W* make_row(int h, const char* label = nullptr) {
  return new W(0, 0, kColumnWidth, h, label);
}

Fl_Box* make_label_box(int h, const char* label, Fl_Fontsize label_size) {
  auto* box = make_row<Fl_Box>(h, label);
  box->align(kLeftInside);
  box->labelsize(label_size);
  return box;
}

Fl_Input* make_input(const char* value) {
  auto* input = make_row<Fl_Input>(22);
  if (value) input->value(value);
  input->textsize(11);
  return input;
}

// The offset of a child centred in its parent, the halved difference
// truncated towards zero.
int centred(int parent_size, int own_size) { return (parent_size - own_size) / 2; }

}  // namespace

// What the create button's callback is bound to for the whole run: the
// three inputs it reads, the launcher that starts the batch, and the status
// line, which tells a press whose memory ran out.
struct CreateButtonBinding {
  Fl_Input* file_name_input;
  Fl_Input* output_folder_input;
  Fl_Input* count_input;
  Fl_Box* status_line;
  WindowLauncher launcher;
};

namespace {

void create_action(Fl_Widget*, void* data) {
  auto* binding = static_cast<CreateButtonBinding*>(data);
  std::optional<batch::StartOutcome> started;
  // The toolkit calls this from C code: the inputs' copies that cannot be
  // had end the press as a batch whose memory ran out.
  try {
    started = binding->launcher.start(batch::BatchInputs{
        binding->file_name_input->value(), binding->output_folder_input->value(), binding->count_input->value()});
  } catch (...) {
    show_out_of_memory(binding->status_line);
    return;
  }
  // Without a worker the window cannot do its one job: as the command line
  // does, the program ends and says why on its error stream.
  if (started && started->kind == batch::StartOutcome::Kind::CouldNotStart) {
    platform::write_text(stderr, batch::texts::worker_not_started("jarclone", started->why));
    std::exit(EXIT_FAILURE);
  }
}

// Enter in an input that is not the last moves on to the next one.
void focus_next_input(Fl_Widget*, void* next) { static_cast<Fl_Input*>(next)->take_focus(); }

// Enter in the last input does what a click on the button does; while a batch
// runs the button is inactive and a click does nothing, and so does Enter.
void press_create_button(Fl_Widget*, void* button) {
  auto* create_button = static_cast<Fl_Button*>(button);
  if (create_button->active()) create_button->do_callback();
}

void on_enter(Fl_Input* input, Fl_Callback* callback, void* data) {
  input->when(FL_WHEN_ENTER_KEY_ALWAYS);
  input->callback(callback, data);
}

}  // namespace

MainWindow::MainWindow() {
  Fl::scheme("gtk+");

  window_ = std::make_unique<Fl_Double_Window>(kWindowWidth, kWindowHeight,
                                               "Tool tạo JAR - velkaro");
  Fl_Double_Window* window = window_.get();
  window->free_position();
  // The window class ties the open window to its menu entry in docks and task bars.
  window->xclass("jarclone");
  // No resizable widget: the window keeps 200 x 210 and cannot be maximized.
  window->resizable(nullptr);
  set_window_icon(*window, icon_png, icon_png_size);

  auto* column = new Fl_Pack(centred(kWindowWidth, kColumnWidth),
                             centred(kWindowHeight, kColumnHeight), kColumnWidth, kColumnHeight);
  column->type(Fl_Pack::VERTICAL);
  column->spacing(1);

  auto* contact_line = make_row<Fl_Box>(25, "Liên hệ: velkaro");
  contact_line->labelsize(14);
  contact_line->labelfont(FL_HELVETICA_BOLD);
  auto* file_name_label = make_label_box(18, "Tên file JAR", 10);
  auto* file_name_input = make_input(nullptr);
  auto* output_folder_label = make_label_box(18, "Thư mục lưu:", 10);
  auto* output_folder_input = make_input("velkaro");
  auto* count_label = make_label_box(18, "Số lượng:", 10);
  auto* count_input = make_input(nullptr);
  auto* status_line = make_label_box(20, nullptr, 11);
  show_status(status_line, batch::texts::kReady);
  auto* create_button = make_row<Fl_Button>(28, "Tạo file");
  create_button->labelsize(12);

  column->end();
  window->end();
  window->show();

  widgets_ = Widgets{window,          column,      contact_line,        file_name_label,
                     file_name_input, output_folder_label, output_folder_input, count_label,
                     count_input,     status_line, create_button};

  status_text_ = std::make_shared<StatusText>();
  busy_flag_ = std::make_shared<BusyFlag>();
  // A post wakes the event loop, which then runs the status refresh.
  auto [producer, consumer] = RefreshQueue::create([] { Fl::awake(); });

  ButtonCalls button{[create_button] {
                       Fl::lock();
                       create_button->deactivate();
                       Fl::unlock();
                     },
                     // The worker's last closing steps: the button back, one
                     // more notification.
                     [create_button, producer](batch::BatchOutcome) {
                       Fl::lock();
                       create_button->activate();
                       Fl::unlock();
                       producer.post();
                     }};
  create_button_binding_.reset(new CreateButtonBinding{
      file_name_input, output_folder_input, count_input, status_line,
      WindowLauncher(window_status_channel(status_text_, producer), busy_flag_, std::move(button))});
  create_button->callback(create_action, create_button_binding_.get());
  on_enter(file_name_input, focus_next_input, output_folder_input);
  on_enter(output_folder_input, focus_next_input, count_input);
  on_enter(count_input, press_create_button, create_button);

  refresh_ = std::make_unique<StatusRefresh>(
      StatusRefresh{std::move(consumer), status_line, status_text_});
  Fl::add_check(refresh_status, refresh_.get());
}

MainWindow::~MainWindow() {
  // The window leaves the screen at once, whatever the batch is doing.
  window_->hide();
  Fl::flush();
  Fl::remove_check(refresh_status, refresh_.get());
  // From here on a post finds no consumer and wakes nobody.
  refresh_.reset();
  create_button_binding_->launcher.request_stop();
  // A worker's closing step takes the toolkit lock to re-activate the button.
  Fl::unlock();
  // A batch in a long step (one large entry) is not waited for: the program
  // ends as a stopped command line does, between two guarded steps, so the
  // copies named stay whole and the copy in work leaves no file.
  if (!create_button_binding_->launcher.wait_for(kStopGrace)) platform::exit_between_guards(0);
  Fl::lock();
}

int run_main_window() {
  Fl::lock();
  MainWindow main_window;
  Fl::run();
  return 0;
}

}  // namespace app
