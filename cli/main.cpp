#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run_cli_batch.h"
#include "platform/console.h"
#include "platform/os_error.h"
#include "platform/standard_streams.h"

namespace {

constexpr const char* kUsage =
    "usage: jarclone-cli FILE_NAME OUTPUT_FOLDER COUNT [--plain] [--jad] [--label]\n";

constexpr const char* kHelp =
    "usage: jarclone-cli FILE_NAME OUTPUT_FOLDER COUNT [--plain] [--jad] [--label]\n"
    "       jarclone-cli --help | --version\n"
    "\n"
    "Writes COUNT copies of the JAR FILE_NAME into OUTPUT_FOLDER as NAME-1.jar,\n"
    "NAME-2.jar, ..., each with its manifest's MIDlet-Name set to the copy's name.\n"
    "\n"
    "FILE_NAME      the source JAR, relative to the current folder; tried as given,\n"
    "               then with \".jar\" added, or without its trailing \".jar\"\n"
    "OUTPUT_FOLDER  created when missing; copies this tool wrote there before are\n"
    "               deleted first; \"\" writes into the current folder and deletes\n"
    "               nothing\n"
    "COUNT          1 to 18446744073709551615, an optional leading \"+\"\n"
    "\n"
    "Options, anywhere on the line:\n"
    "--plain        print every status message on its own line, also on a terminal\n"
    "--jad          also write NAME-k.jad beside each copy, made from the JAD beside\n"
    "               FILE_NAME (same name, ending \".jad\"): MIDlet-Name, the file\n"
    "               name in MIDlet-Jar-URL and MIDlet-Jar-Size are the copy's, every\n"
    "               other line stays; without that JAD nothing is written\n"
    "--label        the label of every MIDlet-<n> line (\"label, icon, class\") of\n"
    "               the manifest, and of the JAD with --jad, becomes the copy's\n"
    "               name, or \"NAME-k <old label>\" when there are several; a line\n"
    "               of another form is left alone\n"
    "\n"
    "Every status message is printed on standard output, one line each. On a\n"
    "terminal the copies written so far share one line, drawn again in place with\n"
    "a bar, copies per second and the time left.\n"
    "Exit status: 0 when all copies were written, 1 when the run ended with\n"
    "an error or standard output could not be written, 2 when the command line is wrong or FILE_NAME or COUNT is empty,\n"
    "128 + N when signal N stopped it (130 for Ctrl-C, 141 when standard output\n"
    "was closed); the copies written until then stay, the one being made leaves\n"
    "no file.\n"
    "\n"
    "Examples:\n"
    "  jarclone-cli game.jar out 5\n"
    "  jarclone-cli game.jar out 5 --jad --label   # out/game-1.jar, out/game-1.jad, ...\n"
    "  jarclone-cli game.jar out 3 --plain         # each message on its own line\n";

int usage_error(const char* why) {
  std::fprintf(stderr, "jarclone-cli: %s\n%s", why, kUsage);
  return 2;
}

// The help and the version as GNU tools end them: text that did not reach
// standard output is an error.
int printed(const char* text) {
  platform::write_text(stdout, text);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const platform::OsError error = platform::last_os_error();
  if (platform::is_broken_pipe(error)) return 0;
  platform::write_text(stderr, "jarclone-cli: cannot write standard output: " +
                                   platform::os_error_text(error.code) + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: closed streams would be given to it.
  platform::open_standard_streams();
  // The arguments as UTF-8, whatever the system's code page.
  const std::vector<std::string> args = platform::command_line_arguments(argc, argv);
  std::vector<const char*> utf8_argv{"jarclone-cli"};
  for (const std::string& arg : args) utf8_argv.push_back(arg.c_str());
  Result<cli::Options, cli::UsageError> options =
      cli::parse_options(static_cast<int>(utf8_argv.size()), utf8_argv.data());
  if (!options) return usage_error(options.error().why.c_str());
  if (options->action == cli::Options::Action::Help) {
    return printed(kHelp);
  }
  if (options->action == cli::Options::Action::Version) {
    return printed("jarclone-cli " JARCLONE_VERSION "\n");
  }
  // The three texts are the window's three input texts, used exactly as given.
  int status = cli::run_cli_batch(options->inputs, options->plain);
  if (status == 2) return usage_error("FILE_NAME and COUNT must not be empty");
  return status;
}
