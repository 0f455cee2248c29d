// `make run` where there is no display: the real program on Xvfb, driven by the remote,
// its screen saved as PNGs. The pictures are read back and compared with what the program said
// it was given. Then starts that fail, and what the run says of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "osc_udp.h"
#include "png_picture.h"
#include "shell_run.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool is(int x, int y, int r, int g, int b) const {
        const unsigned char* p = &rgb[(std::size_t(y) * width + x) * 3];
        return p[0] == r && p[1] == g && p[2] == b;
    }
    bool isOrange(int x, int y) const { return is(x, y, 255, 100, 0); }
    bool isDiscRed(int x, int y) const { return is(x, y, 255, 0, 0); }
};

Picture readPng(const std::string& path) {
    pngpicture::Picture read = pngpicture::read(path);
    return {read.width, read.height, std::move(read.rgb)};
}

struct Point {
    int x;
    int y;
};

class HeadlessRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/embertrail-headless-XXXXXX";
        folder = mkdtemp(pattern);
        const auto run = shellrun::run(
            "env -u DISPLAY -u WAYLAND_DISPLAY EMBERTRAIL_SHOTS=" + folder +
            " sh " EMBERTRAIL_SOURCE_DIR "/tools/run.sh " + EMBERTRAIL_PROGRAM + " 2>&1");
        status = run.status;
        output = run.out;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind(folder + "/screenshot-", 0) == 0) pictures.push_back(line);
            // The program's echo of a TUIO cursor: "id x y".
            std::istringstream fields(line);
            int id;
            float x, y;
            std::string rest;
            if (fields >> id >> x >> y && !(fields >> rest) && id == 1) {
                drags.push_back({int(1024 * x), int(768 * y)});
            }
        }
    }
    static void TearDownTestSuite() {
        if (!::testing::Test::HasFailure()) std::system(("rm -rf " + folder).c_str());
    }

    static std::string folder;
    static int status;
    static std::string output;
    static std::vector<std::string> pictures;
    static std::vector<Point> drags;
};

std::string HeadlessRun::folder;
int HeadlessRun::status = -1;
std::string HeadlessRun::output;
std::vector<std::string> HeadlessRun::pictures;
std::vector<Point> HeadlessRun::drags;

TEST_F(HeadlessRun, EndsWithStatusZeroAfterPrintingTheProgramsLinesAndThePictures) {
    EXPECT_EQ(status, 0) << output;
    for (const char* line : {"listening for osc messages on port 12345\n", "\n1 0.5 0.5\n",
                             "\n0.06 0.02 0\n", "\n0 0 0\n"}) {
        EXPECT_NE(output.find(line), std::string::npos) << "missing " << line << " in\n" << output;
    }
    // Two figures of eight of 180 frames each, every one echoed.
    EXPECT_EQ(drags.size(), 360u) << output;
    EXPECT_GE(pictures.size(), 7u) << output;
    for (const char* name :
         {"/screenshot-01.png", "/screenshot-tilt.png", "/screenshot-last.png"}) {
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), folder + name), pictures.end())
            << name;
    }
    EXPECT_EQ(output.find("embertrail: ended with status 0 after"), output.rfind("embertrail: "))
        << "the last words are the status and the time";
}

TEST_F(HeadlessRun, EveryPictureIsTheOrangeScreen) {
    ASSERT_FALSE(pictures.empty());
    for (const std::string& path : pictures) {
        const Picture picture = readPng(path);
        ASSERT_EQ(picture.width, 1024) << path;
        ASSERT_EQ(picture.height, 768) << path;
        int orange = 0;
        for (int y = 0; y < 768; ++y) {
            for (int x = 0; x < 1024; ++x) orange += picture.isOrange(x, y);
        }
        EXPECT_GT(orange, 1024 * 768 * 3 / 4) << path;
        for (const Point corner :
             {Point{0, 767}, Point{1023, 767}, Point{1023, 100}, Point{0, 100}}) {
            EXPECT_TRUE(picture.isOrange(corner.x, corner.y)) << path;
        }
    }
}

// The discs are the last 600 particles: five for each of the last 120 drags, which jitter a
// little every frame. They sit on the second eight, and the middle of each loop stays clear.
TEST_F(HeadlessRun, TheLastPictureHasRedDiscsWhereTheGesturePutThem) {
    ASSERT_GE(drags.size(), 120u);
    const std::vector<Point> recent(drags.end() - 120, drags.end());
    const Picture picture = readPng(folder + "/screenshot-last.png");
    ASSERT_EQ(picture.width, 1024);

    const auto distanceToGesture = [&recent](int x, int y) {
        double nearest = 1e9;
        for (const Point& drag : recent)
            nearest = std::min(nearest, std::hypot(x - drag.x, y - drag.y));
        return nearest;
    };
    int red = 0;
    int nearGesture = 0;
    for (int y = 0; y < 768; y += 2) {
        for (int x = 0; x < 1024; x += 2) {
            if (!picture.isDiscRed(x, y)) continue;
            ++red;
            nearGesture += distanceToGesture(x, y) < 100;
        }
    }
    EXPECT_GT(red, 2000) << "too few red pixels for 600 discs";
    EXPECT_GT(nearGesture, red * 9 / 10) << "red discs away from the gesture";

    int covered = 0;
    for (const Point& drag : recent) {
        bool found = false;
        for (int dy = -40; dy <= 40 && !found; ++dy) {
            for (int dx = -40; dx <= 40 && !found; ++dx) {
                const int x = drag.x + dx;
                const int y = drag.y + dy;
                found = x >= 0 && y >= 0 && x < 1024 && y < 768 && picture.isDiscRed(x, y);
            }
        }
        covered += found;
    }
    EXPECT_GT(covered, 110) << "drags without a disc near them";
    // The middle of the left loop lies 160 pixels from the path.
    int inLoop = 0;
    for (int y = 344; y < 424; ++y) {
        for (int x = 318; x < 398; ++x) inLoop += picture.isDiscRed(x, y);
    }
    EXPECT_EQ(inLoop, 0);
}

// Programs of the test's own, in a folder that passes for the build folder: the run finds the
// remote and the screenshot tool beside the program it is given.
class HeadlessStart : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/embertrail-start-XXXXXX";
        folder = mkdtemp(pattern);
        const std::string program = EMBERTRAIL_PROGRAM;
        const std::string build = program.substr(0, program.rfind('/'));
        ASSERT_EQ(std::system(("ln -s " + build + "/tools " + folder + "/tools").c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }

    // An executable shell script of this body, beside the tools.
    std::string script(const std::string& name, const std::string& body) const {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::system(("chmod +x " + path).c_str());
        return path;
    }

    static shellrun::Result headlessRun(const std::string& program) {
        return shellrun::run("env -u DISPLAY -u WAYLAND_DISPLAY EMBERTRAIL_SHOTS=" + program +
                             ".shots sh " EMBERTRAIL_SOURCE_DIR "/tools/run.sh " + program);
    }

    std::string folder;
};

// A server that resets whenever its last client leaves forgets what a client left on the root
// window, and cuts off a program that is connecting just then. The runner's own polls are
// such clients, coming and going while the program starts.
TEST_F(HeadlessStart, TheServerOutlivesTheClientsThatComeAndGoWhileTheProgramStarts) {
    const std::string program =
        script("embertrail",
               "xprop -root -f EMBERTRAIL_MARK 8s -set EMBERTRAIL_MARK kept\n"
               "sleep 1\n"
               "xprop -root EMBERTRAIL_MARK | grep -q kept || {\n"
               "    echo 'the X server was reset' >&2; exit 3; }\n"
               "exec " EMBERTRAIL_PROGRAM);
    const auto run = headlessRun(program);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("reset"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("embertrail: ended with status 0 after"), std::string::npos) << run.out;
}

struct FailedStart {
    const char* name;
    // The program's script, or none for the real program with its port taken.
    const char* body;
    const char* said;
};

// The runner names the signal or the status, and speaks of the port only when the program
// said it could not bind it.
const FailedStart failedStarts[] = {
    {"sigpipe", "kill -PIPE $$",
     "embertrail: the program was killed by SIGPIPE (signal 13) at start\n"},
    {"sigkill", "kill -KILL $$",
     "embertrail: the program was killed by SIGKILL (signal 9) at start\n"},
    {"status", "echo 'failed to open display' >&2; exit 3",
     "embertrail: the program ended with status 3 at start\n"},
    {"port", nullptr,
     "embertrail: the program could not listen on UDP port 12345: another program holds it (see "
     "README, Troubleshooting)\n"},
};

TEST_F(HeadlessStart, AFailedStartIsToldByItsSignalStatusOrPort) {
    for (const FailedStart& start : failedStarts) {
        SCOPED_TRACE(start.name);
        std::unique_ptr<oscudp::Socket> holder;
        std::string program = EMBERTRAIL_PROGRAM;
        if (start.body != nullptr) {
            program = script(start.name, start.body);
        } else {
            holder = std::make_unique<oscudp::Socket>(12345, oscudp::Socket::anyAddress);
            ASSERT_TRUE(holder->isBound()) << "something else holds port 12345";
        }
        const auto run = headlessRun(program);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(start.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("embertrail: "), run.err.rfind("embertrail: ")) << run.err;
        if (start.body != nullptr) {
            EXPECT_EQ(run.err.find("port"), std::string::npos) << run.err;
        }
    }
}

}  // namespace
