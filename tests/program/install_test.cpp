// cmake --install into a temporary prefix, and the Debian package that make package builds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "shell_run.h"
#include "xsession.h"

namespace {

std::string temporaryFolder() {
    char pattern[] = "/tmp/embertrail-install-XXXXXX";
    return mkdtemp(pattern);
}

bool isExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::set<std::string> wordsOf(const std::string& text, const std::string& separators) {
    std::set<std::string> words;
    std::string word;
    for (const char c : text + separators[0]) {
        if (separators.find(c) == std::string::npos) {
            word += c;
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

TEST(Install, PutsBothProgramsAndTheDesktopEntryUnderThePrefixAndTheyRunFromThere) {
    const std::string prefix = temporaryFolder();
    const auto install =
        shellrun::run("cmake --install " EMBERTRAIL_BUILD_DIR " --prefix " + prefix);
    ASSERT_EQ(install.status, 0) << install.err;
    const std::string program = prefix + "/bin/embertrail";
    const std::string remote = prefix + "/bin/embertrail-remote";
    EXPECT_TRUE(isExecutable(program));
    EXPECT_TRUE(isExecutable(remote));

    const std::string entry = shellrun::slurp(prefix + "/share/applications/embertrail.desktop");
    for (const char* line :
         {"[Desktop Entry]\n", "\nType=Application\n", "\nName=embertrail\n", "\nExec=embertrail\n",
          "\nTerminal=false\n", "\nCategories=Graphics;\n", "\nStartupWMClass=embertrail\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }

    EXPECT_EQ(shellrun::run(remote + " --help").status, 0);
    // The installed pair end to end: the program on Xvfb, a touch from the remote.
    xsession::XvfbSession session;
    xsession::ProgramRun run(session, program);
    ASSERT_TRUE(session.waitForPixel(512, 384, xsession::orange, 20)) << run.standardError();
    ASSERT_EQ(shellrun::run(remote + " cursor 0.5 0.25 --id 7").status, 0);
    EXPECT_TRUE(run.waitForOutput("7 0.5 0.25\n", 20)) << run.standardOutput();
    session.shell("xdotool mousemove 600 500 key Escape");
    const auto status = run.waitForExit(20);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    std::system(("rm -rf " + prefix).c_str());
}

// cmake --install --prefix ~/.local, into a home of its own.
struct UserInstall {
    const std::string home = temporaryFolder();
    const std::string prefix = home + "/.local";
    const shellrun::Result result =
        shellrun::run("cmake --install " EMBERTRAIL_BUILD_DIR " --prefix " + prefix);
    ~UserInstall() { std::system(("rm -rf " + home).c_str()); }
};

TEST(Install, UnderLocalGivesAUserUnitThatSystemdFindsAndAcceptsNamingTheInstalledProgram) {
    const UserInstall install;
    ASSERT_EQ(install.result.status, 0) << install.result.err;
    const std::string unit =
        shellrun::slurp(install.prefix + "/share/systemd/user/embertrail.service");
    EXPECT_NE(unit.find("\nExecStart=" + install.prefix + "/bin/embertrail --max-trail 2000\n"),
              std::string::npos)
        << unit;
    // By its name alone, as systemctl --user finds it: only if it lies where systemd looks.
    const std::string runtime = install.home + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const auto verify = shellrun::run("env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME=" +
                                      install.home + " XDG_RUNTIME_DIR=" + runtime +
                                      " systemd-analyze verify --user embertrail.service");
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    EXPECT_EQ(verify.err, "");
}

TEST(Install, PutsWhatTheReadmeListsAndNothingElse) {
    const UserInstall install;
    ASSERT_EQ(install.result.status, 0) << install.result.err;
    const auto files = shellrun::run("cd " + install.prefix + " && find . -type f | sort");
    ASSERT_EQ(files.status, 0);
    const std::set<std::string> installed = wordsOf(files.out, "\n");
    EXPECT_GE(installed.size(), 10u) << files.out;
    const std::string readme = shellrun::slurp(EMBERTRAIL_SOURCE_DIR "/README.md");
    for (const std::string& file : installed) {
        EXPECT_NE(readme.find("`" + file.substr(2) + "`"), std::string::npos)
            << file << " is installed but the README does not list it";
    }
}

// The README's steps: make install builds what it installs, and make uninstall takes back
// every file and the folders of embertrail's own, even after another cmake --install.
TEST(Install, MakeUninstallLeavesNothingOfMakeInstallUnderThePrefix) {
    const std::string prefix = temporaryFolder();
    const std::string make = "make --no-print-directory -C " EMBERTRAIL_SOURCE_DIR
                             " BUILD_DIR=" EMBERTRAIL_BUILD_DIR " PREFIX=" + prefix;
    const auto installed = shellrun::run(make + " install");
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    EXPECT_TRUE(isExecutable(prefix + "/bin/embertrail-remote"));
    const std::string other = temporaryFolder();
    ASSERT_EQ(shellrun::run("cmake --install " EMBERTRAIL_BUILD_DIR " --prefix " + other).status, 0);

    const auto removed = shellrun::run(make + " uninstall");
    ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_EQ(shellrun::run("cd " + prefix + " && find . -type f").out, "");
    EXPECT_EQ(shellrun::run("cd " + prefix + " && find . -name '*embertrail*'").out, "");
    EXPECT_TRUE(isExecutable(other + "/bin/embertrail")) << "the other install went too";
    // Twice is refused, with the reason.
    const auto again = shellrun::run(make + " uninstall");
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("nothing installed by make install"), std::string::npos) << again.err;
    shellrun::run("rm -rf " + prefix + " " + other);
}

TEST(Package, HoldsBothProgramsAndDependsOnThePackagesOfEveryLibraryTheyLoad) {
    const std::string folder = temporaryFolder();
    const auto pack = shellrun::run("cpack -G DEB -B " + folder +
                                    " --config " EMBERTRAIL_BUILD_DIR "/CPackConfig.cmake");
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    const auto found = shellrun::run("ls " + folder + "/embertrail_*.deb");
    ASSERT_EQ(found.status, 0) << "no package in " << folder;
    const std::string deb = found.out.substr(0, found.out.find('\n'));

    const auto contents = shellrun::run("dpkg-deb -c " + deb);
    for (const char* path :
         {"./usr/bin/embertrail\n", "./usr/bin/embertrail-remote\n",
          "./usr/share/applications/embertrail.desktop\n", "./usr/share/man/man1/embertrail.1.gz\n",
          "./usr/share/man/man1/embertrail-remote.1.gz\n", "./usr/share/doc/embertrail/copyright\n",
          "./usr/share/doc/embertrail/changelog.gz\n",
          "./usr/lib/systemd/user/embertrail.service\n",
          "./usr/share/icons/hicolor/scalable/apps/embertrail.svg\n",
          "./usr/share/icons/hicolor/48x48/apps/embertrail.png\n",
          "./usr/share/metainfo/" EMBERTRAIL_APPSTREAM_ID ".metainfo.xml\n"}) {
        EXPECT_NE(contents.out.find(path), std::string::npos) << path << " not in\n"
                                                              << contents.out;
    }

    // Every shared library the two programs name, by the package that ships it here.
    const std::set<std::string> depends =
        wordsOf(shellrun::run("dpkg-deb -f " + deb + " Depends").out, ", \n");
    const std::string binaries = std::string(EMBERTRAIL_PROGRAM) + " " + EMBERTRAIL_REMOTE;
    const auto owners = shellrun::run("for lib in $(readelf -d " + binaries +
                                      " | sed -n 's/.*NEEDED.*\\[\\(.*\\)\\]/\\1/p' | sort -u); do"
                                      "  path=$(ldd " +
                                      binaries +
                                      " | awk -v l=\"$lib\" '$1 == l { print $3; exit }');"
                                      "  dpkg -S \"$(readlink -f \"$path\")\" | cut -d: -f1; done");
    ASSERT_EQ(owners.status, 0) << owners.err;
    const std::set<std::string> needed = wordsOf(owners.out, "\n");
    EXPECT_GE(needed.size(), 5u) << owners.out;
    for (const std::string& package : needed) {
        EXPECT_EQ(depends.count(package), 1u) << package << " is missing from Depends";
    }
    for (const char* library : {"libglut3.12", "libglu1-mesa", "liboscpack1"}) {
        EXPECT_EQ(depends.count(library), 1u) << library;
    }
    // With the versions the binaries need, as dpkg-shlibdeps reads them off the binaries.
    const std::string dependsLine = shellrun::run("dpkg-deb -f " + deb + " Depends").out;
    for (const char* versioned : {"libc6 (>= ", "libstdc++6 (>= ", "libglut3.12 (>= "}) {
        EXPECT_NE(dependsLine.find(versioned), std::string::npos) << versioned << dependsLine;
    }

    // What a distribution checks a package with: no error and no warning; one run of lintian
    // at its most particular, with the overrides shown, serves both checks.
    const auto lint = shellrun::run(
        "lintian --fail-on error,warning --pedantic --display-info --show-overrides " + deb);
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out.find("E: "), std::string::npos) << lint.out;
    EXPECT_EQ(lint.out.find("W: "), std::string::npos) << lint.out;
    // And nothing but these tags, each overridden in the package with the reason given here.
    const std::map<std::string, const char*> acceptedTags = {
        {"hardening-no-fortify-functions [usr/bin/embertrail-remote]",
         "overridden in the package: built fortified, but the compiler proves its only "
         "fortifiable calls safe, so no __*_chk call is left for lintian to see"},
    };
    std::istringstream tags(lint.out);
    for (std::string line; std::getline(tags, line);) {
        // "X: embertrail: tag [where]", X one letter; N: lines are notes, the overrides' own.
        if (line.rfind("N: ", 0) == 0) continue;
        const std::string prefix = "embertrail: ";
        const auto at = line.find(prefix);
        ASSERT_EQ(at, 3u) << line;
        EXPECT_EQ(acceptedTags.count(line.substr(at + prefix.size())), 1u)
            << line << ": a tag no reason is given for";
        EXPECT_EQ(line.rfind("O: ", 0), 0u) << line << ": not overridden in the package";
    }
    // Unpacked as apt would, the programs run from /usr/bin of the package.
    const std::string root = folder + "/root";
    ASSERT_EQ(shellrun::run("dpkg-deb -x " + deb + " " + root).status, 0);
    const auto help = shellrun::run(root + "/usr/bin/embertrail-remote --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Examples:"), std::string::npos);
    // What software centres read: the metainfo, with the desktop entry and icon it names.
    const auto appstream = shellrun::run("appstreamcli validate-tree --pedantic --no-net " + root);
    EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;
    EXPECT_EQ(appstream.out.find("W: "), std::string::npos) << appstream.out;
    EXPECT_EQ(appstream.out.find("E: "), std::string::npos) << appstream.out;
    // As packagers run it, fetching every address it names: an address that does not answer
    // (none answers in the tests' network namespace) fails it.
    const auto fetched = shellrun::run("appstreamcli validate " + root +
                                       "/usr/share/metainfo/" EMBERTRAIL_APPSTREAM_ID ".metainfo.xml");
    EXPECT_EQ(fetched.status, 0) << fetched.out << fetched.err;
    EXPECT_NE(shellrun::slurp(root + "/usr/share/applications/embertrail.desktop")
                  .find("\nIcon=embertrail\n"),
              std::string::npos);
    // The package's user unit starts the program where the package puts it.
    EXPECT_NE(shellrun::slurp(root + "/usr/lib/systemd/user/embertrail.service")
                  .find("\nExecStart=/usr/bin/embertrail --max-trail 2000\n"),
              std::string::npos);
    std::system(("rm -rf " + folder).c_str());
}

}  // namespace
