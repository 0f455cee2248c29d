// What a user reads: each program's --help, which fits a terminal and says where to turn next,
// and the manual page made from it, which says more.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell_run.h"

namespace {

// Runs the two programs with --help and unpacks their gzipped manual pages, then checks these
// texts against fixed strings and against each other. The table of programs drives the first two
// tests, while the third picks its entries by position. Page text goes from pageOf to sectionOf,
// which narrows a search to one section. Help text is cut up by linesOf, and what is taken from it
// passes through roff before it is looked for in a page. The tests share no changing state, so
// they can run in any order.
struct Program {
    const char* name;
    const char* path;
    std::vector<const char*> sections;
};

// The last test takes the program as entry 0 and the remote as entry 1, so the order matters.
// Headings stand as they follow ".SH " in the page, which is why those of several words carry
// their quotes.
const Program programs[] = {
    {"embertrail",
     EMBERTRAIL_PROGRAM,
     {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONTROLS", "\"OSC ADDRESSES\"", "\"EXIT STATUS\"",
      "ENVIRONMENT", "FILES", "EXAMPLES", "\"REPORTING BUGS\"", "COPYRIGHT", "\"SEE ALSO\""}},
    {"embertrail-remote",
     EMBERTRAIL_REMOTE,
     {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "\"REPLAY FILES\"", "\"EXIT STATUS\"", "EXAMPLES",
      "\"REPORTING BUGS\"", "COPYRIGHT", "\"SEE ALSO\""}},
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The page as help2man wrote it, in roff, where a dash is "\-".
std::string pageOf(const Program& program) {
    // Only the output is handed on, not the status: a page that cannot be unpacked shows up as
    // empty text.
    return shellrun::run(std::string("gzip -dc " EMBERTRAIL_MAN_DIR "/") + program.name + ".1.gz")
        .out;
}

std::string roff(std::string text) {
    // The step of 2 passes the new backslash and the dash it escapes; a smaller one would find the
    // same dash again without end. "--id" becomes "\--id", the search goes on at 2, and the result
    // is "\-\-id".
    for (std::size_t at = 0; (at = text.find('-', at)) != std::string::npos; at += 2) {
        text.insert(at, "\\");
    }
    return text;
}

// From the heading to the next one.
std::string sectionOf(const std::string& page, const std::string& heading) {
    const auto start = page.find(".SH " + heading + "\n");
    if (start == std::string::npos) return "";
    // In the last section the search gives npos, and substr cuts the oversized length down to the
    // rest of the page.
    return page.substr(start, page.find("\n.SH ", start + 1) - start);
}

TEST(Help, FitsEightyColumnsAndEndsWithWhereToReportBugsAndReadMore) {
    for (const Program& program : programs) {
        const auto help = shellrun::run(std::string(program.path) + " --help");
        ASSERT_EQ(help.status, 0) << program.name;
        for (const std::string& line : linesOf(help.out)) {
            EXPECT_LE(line.size(), 80u) << program.name << ": " << line;
        }
        const std::string footer = std::string("\nReport bugs to: ") +
                                   "maintainers@users.noreply.c-seed-4badac96.example\n" +
                                   "Read more: man " + program.name;
        EXPECT_NE(help.out.find(footer), std::string::npos) << program.name << "\n" << help.out;
        // rfind from position 0 can match only at the very start. The space after the name keeps
        // "embertrail" from matching "embertrail-remote".
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program.name + " ", 0), 0u)
            << help.out;
    }
}

TEST(ManualPage, HasItsSectionsEveryOptionOfTheHelpAndSeeAlso) {
    for (const Program& program : programs) {
        const std::string page = pageOf(program);
        ASSERT_FALSE(page.empty()) << program.name;
        for (const char* heading : program.sections) {
            EXPECT_NE(page.find(std::string(".SH ") + heading + "\n"), std::string::npos)
                << program.name << " has no " << heading;
        }
        // The synopsis is the usage line itself, so that a new option shows there too.
        EXPECT_NE(sectionOf(page, "SYNOPSIS").find(std::string(".B ") + program.name + "\n"),
                  std::string::npos)
            << page;
        const auto help = shellrun::run(std::string(program.path) + " --help");
        const std::string options = sectionOf(page, "OPTIONS");
        int optionCount = 0;
        for (const std::string& line : linesOf(help.out)) {
            if (line.rfind("  --", 0) != 0) continue;
            // Cuts at the first space after the indent: in "  --id N" that is position 6, so 4
            // characters from position 2 give "--id".
            const std::string option = line.substr(2, line.find(' ', 2) - 2);
            EXPECT_NE(options.find("\\fB" + roff(option) + "\\fR"), std::string::npos)
                << program.name << ": " << option << " is not in OPTIONS";
            ++optionCount;
        }
        // Without a minimum, a help text with no option lines would pass the loop unchecked.
        EXPECT_GE(optionCount, 3) << help.out;
        const std::string seeAlso = sectionOf(page, "\"SEE ALSO\"");
        for (const char* other : {"embertrail", "embertrail-remote", "oscsend", "oscdump"}) {
            // Making one side a std::string compares the characters, not the two pointers.
            if (other == std::string(program.name)) continue;
            EXPECT_NE(seeAlso.find(".BR " + roff(other) + " (1)"), std::string::npos)
                << program.name << " does not refer to " << other << "(1)\n"
                << seeAlso;
        }
    }
}

TEST(ManualPage, OfTheProgramSaysWhatEachAddressDoesAndOfTheRemoteGivesEachExampleAParagraph) {
    const std::string program = pageOf(programs[0]);
    const std::string addresses = sectionOf(program, "\"OSC ADDRESSES\"");
    for (const char* address : {"/tuio/2Dcur", "/msaremote/accelerometer", "/embertrail/clear"}) {
        EXPECT_NE(addresses.find(std::string(".TP\n\\fB") + address + "\\fR"), std::string::npos)
            << address << "\n"
            << addresses;
    }
    const std::string exits = sectionOf(program, "\"EXIT STATUS\"");
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n"}) {
        EXPECT_NE(exits.find(status), std::string::npos) << status << exits;
    }

    // The remote's failures, a send the system refuses among them, end it with status 1.
    const std::string remoteExits = sectionOf(pageOf(programs[1]), "\"EXIT STATUS\"");
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n", "cannot send to"}) {
        EXPECT_NE(remoteExits.find(status), std::string::npos) << status << remoteExits;
    }

    // Every example of the remote's help, on its own line there, is a paragraph of its own.
    const auto help = shellrun::run(std::string(programs[1].path) + " --help");
    const std::string examples = sectionOf(pageOf(programs[1]), "EXAMPLES");
    const auto lines = linesOf(help.out.substr(help.out.find("\nExamples:\n")));
    int exampleCount = 0;
    for (const std::string& line : lines) {
        // Takes lines indented by exactly two spaces; deeper ones and unindented text are passed
        // over. The prefix test comes first, so line[2] is not read on a shorter line.
        if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        EXPECT_NE(examples.find(".TP\n" + roff(line.substr(2)) + "\n"), std::string::npos)
            << line << "\n"
            << examples;
        ++exampleCount;
    }
    EXPECT_GE(exampleCount, 5) << help.out;
}

}  // namespace
