// Runs a shell command to its end and keeps what it wrote, for tests of whole programs.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace shellrun {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

//! The contents of the file at path, or "" if there is none.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

//! Runs command under sh with no input; its exit status (-1 if killed) and both outputs.
inline Result run(const std::string& command) {
    char outPattern[] = "/tmp/embertrail-shell-XXXXXX";
    char errPattern[] = "/tmp/embertrail-shell-XXXXXX";
    close(mkstemp(outPattern));
    close(mkstemp(errPattern));
    const int raw = std::system(
        ("(" + command + ") >" + outPattern + " 2>" + errPattern + " </dev/null").c_str());
    Result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(outPattern), slurp(errPattern)};
    std::remove(outPattern);
    std::remove(errPattern);
    return result;
}

}  // namespace shellrun
