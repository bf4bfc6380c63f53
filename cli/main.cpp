// vorlix-fx: a command-line host for the Vorlix effect plug-ins.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "error.h"
#include "vorlix/debug.h"

namespace {

// What a plug-in reports through the host's debug functors goes to standard error,
// one line each, marked as the plug-in's.
class StderrSink : public vorlix::DebugSink {
 public:
  // The level argument is ignored, and a null text prints as an empty message after the mark.
  void Show(int, const char* text) override { std::fprintf(stderr, "vorlix-fx: plug-in: %s\n", text ? text : ""); }
};

// argv[1] picks the command. Version and help are answered here, and every other command gets an
// Args built from the words after it. The result is the exit status.
int Run(int argc, char** argv) {
  // With no command at all, help goes to standard error and the exit status marks a usage error.
  if (argc < 2) {
    cli::PrintHelp("", stderr);
    return static_cast<int>(cli::Exit::kUsage);
  }
  const std::string command = argv[1];
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (command == "--version" || command == "-V") {
    if (!rest.empty()) cli::UsageFail("--version takes no arguments");
    std::printf("vorlix-fx %s\n", cli::Version());
    return 0;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    const std::string topic = rest.empty() ? "" : rest.front();
    // The "validate" topic has its own printer and is checked before PrintHelp. PrintHelp returns
    // false for a topic it does not know.
    if (topic == "validate") return cli::PrintValidateHelp(stdout), 0;
    if (!cli::PrintHelp(topic, stdout))
      cli::UsageFail("no help for '" + topic + "'; commands: list, render, save, demo, validate");
    return 0;
  }
  cli::Args args(command, std::move(rest));
  if (command == "list") return cli::RunList(args);
  if (command == "render") return cli::RunRender(args);
  if (command == "save") return cli::RunSave(args);
  if (command == "demo") return cli::RunDemo(args);
  if (command == "validate") return cli::RunValidate(args);
  // Reached only when the word matches none of the commands above.
  cli::UsageFail("unknown command '" + command + "'; commands: list, render, save, demo, validate, help");
}

}  // namespace

int main(int argc, char** argv) {
  StderrSink sink;
  // The sink is set before any command runs, so plug-in messages from loading onward reach
  // standard error. It is cleared before main returns, while `sink` still exists.
  vorlix::SetDebugSink(&sink);
  int status;
  try {
    status = Run(argc, argv);
  } catch (const cli::Error& e) {
    std::fprintf(stderr, "vorlix-fx: %s\n", e.what());
    status = static_cast<int>(e.exit());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorlix-fx: %s\n", e.what());
    status = static_cast<int>(cli::Exit::kFailure);
  }
  vorlix::SetDebugSink(nullptr);
  return status;
}
