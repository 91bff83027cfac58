/*
 * Turns the command line into the help, the version, a refusal or a batch run, and returns the
 * matching exit code. main() readies the standard streams and the large-memory functions, then
 * run() rebuilds the arguments in UTF-8, has parse_options judge them and acts on the result. An
 * exception that leaves run() ends in one line on standard error and the status Failed.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_texts.h"
#include "cli/cli_texts.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/run_cli_batch.h"
#include "platform/console.h"
#include "platform/large_memory.h"
#include "platform/os_error.h"
#include "platform/standard_streams.h"
#include "zip/byte_buffer.h"

namespace {

// Must stay above kHelp, which is built from it: objects of one source file are initialised in the
// order they are written. It ends its own line, since both users append text straight after it.
const std::string kUsage =
    "usage: jarclone-cli [OPTION]... [--] FILE_NAME OUTPUT_FOLDER COUNT\n";

// Repeats by hand what other code decides, such as the options of parse_options and the values of
// ExitStatus, so a change there needs one here too.
const std::string kHelp =
    kUsage +
    "\n"
    "Writes COUNT copies of the JAR FILE_NAME into OUTPUT_FOLDER as NAME-1.jar,\n"
    "NAME-2.jar, ..., each with its manifest's MIDlet-Name set to the copy's name.\n"
    "\n"
    "FILE_NAME      the source JAR, relative to the current folder; tried as given,\n"
    "               then with \".jar\" added, or without its trailing \".jar\"\n"
    "OUTPUT_FOLDER  created when missing; copies this tool wrote there before are\n"
    "               deleted first; \"\" writes into the current folder and deletes\n"
    "               nothing; a file under a copy's name that is no copy of\n"
    "               FILE_NAME ends the run before anything is touched\n"
    "COUNT          1 to 18446744073709551615, an optional leading \"+\"\n"
    "\n"
    "Options, anywhere on the line (\"--\" ends them, so that a FILE_NAME may\n"
    "begin with \"-\"; \"-1\" and \"-\" are texts, not options):\n"
    "--plain        print every status message on its own line, also on a terminal\n"
    "--jad          also write NAME-k.jad beside each copy, made from the JAD beside\n"
    "               FILE_NAME (same name, ending \".jad\"): MIDlet-Name, the file\n"
    "               name in MIDlet-Jar-URL and MIDlet-Jar-Size are the copy's, every\n"
    "               other line stays; without that JAD nothing is written\n"
    "--label        the label of every MIDlet-<n> line (\"label, icon, class\") of\n"
    "               the manifest, and of the JAD with --jad, becomes the copy's\n"
    "               name, or \"NAME-k <old label>\" when there are several; a line\n"
    "               of another form is left alone\n"
    "--name TEMPLATE, --name=TEMPLATE\n"
    "               each copy's MIDlet-Name (in the JAD too, and the labels with\n"
    "               --label) from TEMPLATE: {name} is the source's MIDlet-Name,\n"
    "               {stem} the file's stem, {k} the copy's number; the default is\n"
    "               \"{stem}-{k}\". File names stay NAME-k.jar. TEMPLATE must hold\n"
    "               {k}; a name that comes out empty, with a control character,\n"
    "               or longer than 59 bytes (one manifest line) is refused, and\n"
    "               so is {name} for a source without a MIDlet-Name\n"
    "--force        replace any file under a copy's name (NAME-k.jar, and NAME-k.jad\n"
    "               with --jad), also one that is no copy of FILE_NAME: the user's\n"
    "               own, another tool's, another game's copy; other files stay\n"
    "-h, --help     print this help and exit\n"
    "-V, --version  print the version and the licence and exit\n"
    "\n"
    "The status messages go to standard output, one line each; on a terminal the\n"
    "copies written so far share one line, drawn again in place with a bar,\n"
    "copies per second and the time left. The message that ends a run with an\n"
    "error or a refusal goes to standard error, and so do the warnings (copies\n"
    "left unsigned, a source without a MIDlet-Name) and, for a source not found,\n"
    "the names tried and the folder they were tried in.\n"
    "\n"
    "Exit status: 0 when all copies were written, 1 when the run ended with an\n"
    "error or standard output could not be written, 2 when the command line is\n"
    "wrong (also an empty FILE_NAME or COUNT, or a refused --name), 128 + N when\n"
    "signal N stopped it (130 for Ctrl-C, 141 when standard output was closed);\n"
    "the copies written until then stay, the one being made leaves no file.\n"
    "\n"
    "Examples:\n"
    "  jarclone-cli game.jar out 5\n"
    "  jarclone-cli game.jar out 5 --jad --label   # out/game-1.jar, game-1.jad, ...\n"
    "  jarclone-cli game.jar out 3 --name '{name} {k}'   # \"Snake 1\", \"Snake 2\", ...\n"
    "  jarclone-cli --force game.jar out 3         # over any out/game-2.jar\n"
    "  jarclone-cli -- -game.jar out 3             # a name that begins with \"-\"\n";

// JARCLONE_VERSION is joined to its neighbours as adjacent string literals, so the build must
// define it as a quoted string, not as a bare number.
const std::string kVersion =
    "jarclone-cli (jarclone) " JARCLONE_VERSION "\n"
    "Copyright (C) 2026 the jarclone developers\n"
    "License MIT: you are free to change and redistribute it; NO WARRANTY.\n";

// Both kinds of refusal give status 2. A refused template gets one line in the batch's own
// wording; any other mistake, such as two texts instead of three, also gets the usage and the
// hint.
int usage_error(const cli::UsageError& error) {
  if (error.template_refused) {
    platform::write_text(stderr, batch::texts::failed(error.why) + "\n");
  } else {
    platform::write_text(stderr, cli::texts::diagnostic(error.why) + kUsage +
                                     "Try 'jarclone-cli --help' for more information.\n");
  }
  return cli::exit_code(cli::ExitStatus::Usage);
}

// The help and the version as GNU tools end them: text that did not reach
// standard output is an error.
int printed(const std::string& text) {
  platform::write_text(stdout, text);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return cli::exit_code(cli::ExitStatus::Done);
  // Fetched before anything else is called, since a later system call could replace the error that
  // the failed write left.
  const platform::OsError error = platform::last_os_error();
  // A reader that closed the pipe early, as in `jarclone-cli --help | head -n 1`, gives Done and
  // no message.
  if (platform::is_broken_pipe(error)) return cli::exit_code(cli::ExitStatus::Done);
  platform::write_text(stderr,
                       cli::texts::diagnostic(cli::texts::cannot_write_output(platform::os_error_text(error.code))));
  return cli::exit_code(cli::ExitStatus::Failed);
}

int run(int argc, char** argv) {
  // The arguments as UTF-8, whatever the system's code page.
  const std::vector<std::string> args = platform::command_line_arguments(argc, argv);
  // parse_options starts at index 1, so a fixed name fills index 0, and the count passed on is
  // this vector's, not argc. For `jarclone-cli game.jar out 5` the size is 4 and indexes 1 to 3
  // are read.
  std::vector<const char*> utf8_argv{"jarclone-cli"};
  // These pointers reach into the strings of args, which must stay alive and unchanged until
  // parse_options has returned.
  for (const std::string& arg : args) utf8_argv.push_back(arg.c_str());
  Result<cli::Options, cli::UsageError> options =
      cli::parse_options(static_cast<int>(utf8_argv.size()), utf8_argv.data());
  if (!options) return usage_error(options.error());
  // Help and Version must be handled before the batch: for them parse_options returns without
  // having filled in the three texts.
  if (options->action == cli::Options::Action::Help) return printed(kHelp);
  if (options->action == cli::Options::Action::Version) return printed(kVersion);
  // The three texts are the window's three input texts, used exactly as given.
  return cli::run_cli_batch(options->inputs, options->plain);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: closed streams would be given to it.
  platform::open_standard_streams();
  jar::supply_large_memory({platform::allocate_large, platform::free_large});
  // The program's own work (its arguments, its lines) may find no memory
  // either: it ends as a batch does, never by an abort.
  try {
    // Only exceptions of this thread arrive here; one that leaves a worker thread's function would
    // end the process through std::terminate.
    return run(argc, argv);
  } catch (...) {
    // Written with fputs from constant text, since building a std::string here could throw again
    // with nothing left to catch it. fputs stops at a NUL, so kOutOfMemory has to end with one.
    std::fputs(batch::texts::kOutOfMemory.data(), stderr);
    std::fputs("\n", stderr);
    return cli::exit_code(cli::ExitStatus::Failed);
  }
}
