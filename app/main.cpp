#include "app/main_window.h"

int main() { return app::run_main_window(); }
