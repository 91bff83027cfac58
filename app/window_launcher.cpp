/*
 * Lets one batch run at a time by raising a shared flag before the launch and lowering it in the
 * batch's closing callback.
 */
#include "app/window_launcher.h"

#include <utility>

namespace app {

WindowLauncher::WindowLauncher(batch::StatusChannel status, std::shared_ptr<BusyFlag> busy_flag, ButtonCalls button)
    : busy_flag_(busy_flag),
      deactivate_(std::move(button.deactivate)),
      launcher_(std::move(status),
                [busy_flag, batch_ended = std::move(button.batch_ended)](batch::BatchOutcome outcome) {
                  // Lowered first, or a quick press on the re-activated button would be ignored.
                  busy_flag->set(false);
                  if (batch_ended) batch_ended(outcome);
                }) {}

std::optional<batch::StartOutcome> WindowLauncher::start(const batch::BatchInputs& inputs) {
  if (inputs.file_name.empty() || inputs.count_text.empty()) return std::nullopt;
  if (busy_flag_->get()) return std::nullopt;
  // Set before the launch: a failed start runs the closing callback inside it, and setting
  // afterwards would leave the flag raised.
  busy_flag_->set(true);
  if (deactivate_) deactivate_();
  return launcher_.start(inputs);
}

void WindowLauncher::request_stop() { launcher_.request_stop(); }

void WindowLauncher::wait() { launcher_.wait(); }

bool WindowLauncher::wait_for(std::chrono::milliseconds most) { return launcher_.wait_for(most); }

}  // namespace app
