#include <cstdio>
#include <string_view>

#include "cli/run_cli_batch.h"

namespace {

constexpr const char* kUsage = "usage: jarclone-cli FILE_NAME OUTPUT_FOLDER COUNT\n";

constexpr const char* kHelp =
    "usage: jarclone-cli FILE_NAME OUTPUT_FOLDER COUNT\n"
    "       jarclone-cli --help | --version\n"
    "\n"
    "Writes COUNT copies of the JAR FILE_NAME into OUTPUT_FOLDER as NAME-1.jar,\n"
    "NAME-2.jar, ..., each with its manifest's MIDlet-Name set to the copy's name.\n"
    "\n"
    "FILE_NAME      the source JAR, relative to the current folder; tried as given,\n"
    "               then with \".jar\" added, or without its trailing \".jar\"\n"
    "OUTPUT_FOLDER  created when missing; copies this tool wrote there before are\n"
    "               deleted first; \"\" writes into the current folder\n"
    "COUNT          1 to 18446744073709551615, an optional leading \"+\"\n"
    "\n"
    "Every status message is printed on its own line of standard output.\n"
    "Exit status: 0 when all copies were written, 1 when the run ended with\n"
    "an error, 2 when the command line is wrong, 128 + N when signal N stopped\n"
    "it (130 for Ctrl-C, 141 when standard output was closed); the copies\n"
    "written until then stay, the one being made leaves no file.\n";

int usage_error(const char* why) {
  std::fprintf(stderr, "jarclone-cli: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("jarclone-cli " JARCLONE_VERSION);
    return 0;
  }
  if (argc != 4) return usage_error("expected three arguments");
  // The arguments are the window's three input texts, used exactly as given.
  batch::BatchInputs inputs{argv[1], argv[2], argv[3]};
  int status = cli::run_cli_batch(inputs);
  if (status == 2) return usage_error("FILE_NAME and COUNT must not be empty");
  return status;
}
