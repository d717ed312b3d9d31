// The command-line conventions every tool follows: "--help" (or "-h")
// prints the usage on standard output and exits 0; any other argument that
// starts with "-" is an option the tool does not know, refused with the
// usage on standard error and exit status 2, as a wrong number of arguments
// is; "--" ends the options, so a file whose name starts with "-" can be
// named after it ("-" alone is an operand).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gbtool {

// The operands of the command line, behind the program's own name, as the
// tools' `argv` held them before: `argc` and `argv` of the operands alone.
class Operands {
 public:
  int argc() const { return static_cast<int>(arguments_.size()) - 1; }
  char** argv() { return arguments_.data(); }

 private:
  friend int TakeOptions(int argc, char** argv, const char* usage, int least, int most, Operands* operands);
  std::vector<char*> arguments_;  // ends with a null pointer, as argv does
};

// The tool's name as the usage names it: the last name of argv[0].
inline std::string ToolName(const char* argv0) {
  const std::string path = argv0 ? argv0 : "";
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Prints the usage ("usage: " and `usage`, one line or more).
inline void PrintUsage(std::FILE* stream, const char* usage) { std::fprintf(stream, "usage: %s\n", usage); }

// No upper bound on the number of operands.
constexpr int kAnyNumber = -1;

// Reads the options and checks that `least` to `most` operands (kAnyNumber:
// no upper bound) follow them. Returns -1 when the tool goes on with
// `operands`, else the exit status to end with (the usage or the refusal is
// printed).
[[nodiscard]] inline int TakeOptions(int argc, char** argv, const char* usage, int least, int most,
                                     Operands* operands) {
  operands->arguments_.assign(1, argc > 0 ? argv[0] : nullptr);
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      PrintUsage(stdout, usage);
      return 0;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s\n", ToolName(argv[0]).c_str(), argument.c_str());
      PrintUsage(stderr, usage);
      return 2;
    } else {
      operands->arguments_.push_back(argv[i]);
    }
  }
  operands->arguments_.push_back(nullptr);
  const int count = operands->argc() - 1;  // argc counts the program's name
  if (count < least || (most != kAnyNumber && count > most)) {
    PrintUsage(stderr, usage);
    return 2;
  }
  return -1;
}

}  // namespace gbtool
