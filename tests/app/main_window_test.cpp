/*
 * Checks the main window as it stands after start: its widgets, their texts and geometry, the size
 * limits given to the window manager, and the icon loader. The first two tests build a whole
 * MainWindow and pump the event loop until it is laid out or visible before they measure anything.
 * The icon test uses a plain window of its own.
 */
#include "app/main_window.h"

// Before the X11 headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Pack.H>
#include <FL/x.H>
#include <X11/Xutil.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/app_fixtures.h"
#include "app/window_icon.h"
#include "assets/icon.h"

namespace {

using app_fixtures::pump_until;

// The expected state of one child of the column. `type` is a reference to the object typeid
// returns, which lives as long as the program.
struct Row {
  const char* name;
  Fl_Widget* widget;
  const std::type_info& type;
  const char* label;  // nullptr: no label
  Fl_Fontsize label_size;
  Fl_Font label_font;
  Fl_Align align;
  int x, y, w, h;
};

// The wait ends when the column is 201 high, its nine children (193 in sum) plus eight gaps of 1,
// and no redraw is pending. Measured earlier, the children could still be at the places they had
// before the pack moved them.
TEST(MainWindow, WidgetsLabelsAndLayoutAfterStart) {
  REQUIRE_DISPLAY();
  app::MainWindow main_window;
  const auto& w = main_window.widgets();
  // The pack lays its children out when it first draws.
  ASSERT_TRUE(pump_until([&] { return w.widget_column->h() == 201 && !w.window->damage(); }));

  EXPECT_STREQ(Fl::scheme(), "gtk+");
  // typeid of the dereferenced pointer gives the object's real type, so a class derived from
  // Fl_Double_Window would fail here.
  EXPECT_EQ(typeid(*w.window), typeid(Fl_Double_Window));
  EXPECT_STREQ(w.window->label(), "Tool tạo JAR - velkaro");
  EXPECT_STREQ(w.window->xclass(), "jarclone");
  EXPECT_EQ(w.window->w(), 200);
  EXPECT_EQ(w.window->h(), 210);
  EXPECT_TRUE(w.window->shown());
  EXPECT_EQ(w.window->resizable(), nullptr);
  ASSERT_EQ(w.window->children(), 1);
  EXPECT_EQ(w.window->child(0), w.widget_column);

  EXPECT_EQ(typeid(*w.widget_column), typeid(Fl_Pack));
  EXPECT_EQ(w.widget_column->type(), Fl_Pack::VERTICAL);
  EXPECT_EQ(w.widget_column->spacing(), 1);
  EXPECT_EQ(w.widget_column->resizable(), nullptr);
  EXPECT_EQ(w.widget_column->x(), 10);
  EXPECT_EQ(w.widget_column->y(), 0);
  // The window's 200 less a margin of 10 on each side.
  EXPECT_EQ(w.widget_column->w(), 180);

  const Fl_Align left_inside = FL_ALIGN_LEFT | FL_ALIGN_INSIDE;
  // Listed in the order of the column's children, which the loop relies on. Each y is the one
  // above plus its height plus the gap of 1: the first label is at 0 + 25 + 1 = 26, the first
  // input at 26 + 18 + 1 = 45. A changed height therefore moves all rows below it, and the 201
  // waited for above.
  const Row rows[] = {
      {"ContactLine", w.contact_line, typeid(Fl_Box), "Liên hệ: velkaro", 14, FL_HELVETICA_BOLD,
       FL_ALIGN_CENTER, 10, 0, 180, 25},
      {"FileNameLabel", w.file_name_label, typeid(Fl_Box), "Tên file JAR", 10, FL_HELVETICA,
       left_inside, 10, 26, 180, 18},
      {"FileNameInput", w.file_name_input, typeid(Fl_Input), nullptr, FL_NORMAL_SIZE, FL_HELVETICA,
       FL_ALIGN_LEFT, 10, 45, 180, 22},
      {"OutputFolderLabel", w.output_folder_label, typeid(Fl_Box), "Thư mục lưu:", 10,
       FL_HELVETICA, left_inside, 10, 68, 180, 18},
      {"OutputFolderInput", w.output_folder_input, typeid(Fl_Input), nullptr, FL_NORMAL_SIZE,
       FL_HELVETICA, FL_ALIGN_LEFT, 10, 87, 180, 22},
      {"CountLabel", w.count_label, typeid(Fl_Box), "Số lượng:", 10, FL_HELVETICA, left_inside, 10,
       110, 180, 18},
      {"CountInput", w.count_input, typeid(Fl_Input), nullptr, FL_NORMAL_SIZE, FL_HELVETICA,
       FL_ALIGN_LEFT, 10, 129, 180, 22},
      {"StatusLine", w.status_line, typeid(Fl_Box), "Trạng thái: Sẵn sàng", 11, FL_HELVETICA,
       left_inside, 10, 152, 180, 20},
      {"CreateButton", w.create_button, typeid(Fl_Button), "Tạo file", 12, FL_HELVETICA,
       FL_ALIGN_CENTER, 10, 173, 180, 28},
  };
  // Asserted rather than expected, so that the loop never asks for a child that is not there.
  ASSERT_EQ(w.widget_column->children(), 9);
  for (int i = 0; i < 9; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    // Compares pointers, which ties each named widget to its place in the column.
    EXPECT_EQ(w.widget_column->child(i), r.widget);
    EXPECT_EQ(typeid(*r.widget), r.type);
    if (r.label) {
      EXPECT_STREQ(r.widget->label(), r.label);
    } else {
      EXPECT_EQ(r.widget->label(), nullptr);
    }
    EXPECT_EQ(r.widget->labelsize(), r.label_size);
    EXPECT_EQ(r.widget->labelfont(), r.label_font);
    EXPECT_EQ(r.widget->align(), r.align);
    EXPECT_EQ(r.widget->x(), r.x);
    EXPECT_EQ(r.widget->y(), r.y);
    EXPECT_EQ(r.widget->w(), r.w);
    EXPECT_EQ(r.widget->h(), r.h);
    EXPECT_TRUE(r.widget->visible());
  }
  // The size of the typed text is separate from the label size in the table, which stays at the
  // default for the inputs.
  for (Fl_Input* input : {w.file_name_input, w.output_folder_input, w.count_input}) {
    EXPECT_EQ(input->textsize(), 11);
  }
  EXPECT_STREQ(w.file_name_input->value(), "");
  EXPECT_STREQ(w.output_folder_input->value(), "velkaro");
  EXPECT_STREQ(w.count_input->value(), "");
  EXPECT_TRUE(w.create_button->active());
  EXPECT_EQ(main_window.status_text()->get(), "Sẵn sàng");
  EXPECT_FALSE(main_window.busy_flag()->get());
}

TEST(MainWindow, WindowManagerIsToldItCannotBeResized) {
  REQUIRE_DISPLAY();
  app::MainWindow main_window;
  Fl_Window* window = main_window.widgets().window;
  // fl_xid has an X window to give only once the window is shown.
  ASSERT_TRUE(pump_until([&] { return window->visible(); }));
  XSizeHints hints{};
  long supplied = 0;
  // Reads the hints back from the X server, so the test sees what a window manager would; zero
  // means that none were set.
  ASSERT_NE(XGetWMNormalHints(fl_display, fl_xid(window), &hints, &supplied), 0);
  // The sizes below mean something only when their flags are set. Equal minimum and maximum leave
  // no room to resize.
  ASSERT_TRUE(hints.flags & PMinSize);
  ASSERT_TRUE(hints.flags & PMaxSize);
  EXPECT_EQ(hints.min_width, 200);
  EXPECT_EQ(hints.min_height, 210);
  EXPECT_EQ(hints.max_width, 200);
  EXPECT_EQ(hints.max_height, 210);
  // The program asks for no position of its own.
  EXPECT_FALSE(hints.flags & USPosition);
}

TEST(WindowIcon, BuiltInPictureIsSetAndUndecodableBytesAreSkipped) {
  REQUIRE_DISPLAY();
  Fl_Double_Window window(200, 210);
  // Stops FLTK from adding widgets created later to this window.
  window.end();
  EXPECT_TRUE(app::set_window_icon(window, icon_png, icon_png_size));
  // Starts with a valid PNG signature, so the loader must cope with a failure past the first
  // check.
  const unsigned char garbage[] = "\x89PNG\r\n\x1a\nnot really";
  // Captures stderr to prove that both failures stay silent, including the real picture cut to 100
  // bytes.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(app::set_window_icon(window, garbage, sizeof garbage));
  EXPECT_FALSE(app::set_window_icon(window, icon_png, 100));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The failed attempts must leave a window that can still be shown.
  window.show();
  EXPECT_TRUE(pump_until([&] { return window.visible(); }));
}

}  // namespace
