// The message record: its getters' conversions and diagnostics, and copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "ofReporter.h"
#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"

namespace {

// Supplies one argument of each type: float at index 0, int32 at 1, string at 2. The first index
// past the end is therefore 3, which the tests below read as missing.
ofxOscMessage oneOfEach() {
    ofxOscMessage m;
    m.setAddress("/each");
    m.addFloatArg(-2.75f);
    // 16777217 is 2^24 + 1, the smallest positive integer a float cannot hold. Read as a float it
    // becomes 16777216, so a lossy conversion shows in the value as well as in the warning.
    m.addIntArg(16777217);
    m.addStringArg("text");
    return m;
}

TEST(OscMessage, GettersConvertAsTheTableSaysAndSayWhyOnTheErrorStream) {
    const ofxOscMessage m = oneOfEach();
    // Each row reads one index through both numeric getters. A conversion warns and still gives a
    // value, as -2.75 read as an int32 drops its fraction and gives -2. A string or an index
    // outside 0 to 2 gives 0 with an error.
    const struct {
        int index;
        float asFloat;
        const char* floatDiagnostic;  // "" when none is written
        std::int32_t asInt;
        const char* intDiagnostic;
    } cases[] = {
        {0, -2.75f, "", -2, "warning: argument 0"},
        {1, 16777216.0f, "warning: argument 1", 16777217, ""},
        {2, 0, "error: argument 2", 0, "error: argument 2"},
        {3, 0, "index 3 is out of range", 0, "index 3 is out of range"},
        {-1, 0, "index -1 is out of range", 0, "index -1 is out of range"},
    };
    std::string missing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Each getter has its own capture, closed before the next opens, so a diagnostic can be
        // laid to the call that wrote it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(m.getArgAsFloat(c.index), c.asFloat);
        const std::string floatErrors = testing::internal::GetCapturedStderr();
        if (c.index == 3) missing = floatErrors;
        testing::internal::CaptureStderr();
        EXPECT_EQ(m.getArgAsInt32(c.index), c.asInt);
        const std::string intErrors = testing::internal::GetCapturedStderr();
        if (*c.floatDiagnostic) {
            EXPECT_NE(floatErrors.find(c.floatDiagnostic), std::string::npos) << floatErrors;
        } else {
            // Reading an argument as its own type must write nothing at all, so the whole text is
            // compared.
            EXPECT_EQ(floatErrors, "");
        }
        if (*c.intDiagnostic) {
            EXPECT_NE(intErrors.find(c.intDiagnostic), std::string::npos) << intErrors;
        } else {
            EXPECT_EQ(intErrors, "");
        }
    }
    // A missing argument is named as out of range and then as not a number.
    EXPECT_NE(missing.find("error: argument 3"), std::string::npos) << missing;
}

// Counts newlines, which equals the number of diagnostics as long as each one ends its line.
int linesIn(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// A flood of one mistyped message: its diagnostic once, then once a second with the count of
// those not said; another diagnostic, or another argument, has its own.
TEST(OscMessage, EachDiagnosticIsSaidAtMostOnceASecondWithHowManyMoreThereWere) {
    ofxOscMessage m;
    m.setAddress("/flood");
    m.addIntArg(1);
    m.addIntArg(2);
    testing::internal::CaptureStderr();
    // The first of these 100 reads is said and the other 99 are only counted; the check after the
    // pause relies on that 99.
    for (int i = 0; i < 100; ++i) m.getArgAsFloat(0);
    m.getArgAsFloat(1);
    m.getArgAsString(0);
    const std::string flood = testing::internal::GetCapturedStderr();
    // Three lines: argument 0 as a float, argument 1 as a float, and argument 0 as a string.
    EXPECT_EQ(linesIn(flood), 3) << flood;
    EXPECT_NE(flood.find("ofxOscMessage::getArgAsFloat: warning: argument 0 is an int32, "
                         "converting it, 1 time\n"),
              std::string::npos)
        << flood;
    EXPECT_NE(flood.find("getArgAsFloat: warning: argument 1"), std::string::npos) << flood;
    EXPECT_NE(flood.find("getArgAsString: error: argument 0"), std::string::npos) << flood;

    // Longer than the one-second interval, so the next read may speak again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    testing::internal::CaptureStderr();
    m.getArgAsFloat(0);
    // This read falls within the new second and stays silent; the exact comparison below would
    // fail on a second line.
    m.getArgAsFloat(0);
    const std::string later = testing::internal::GetCapturedStderr();
    // The 99 not said, and the one that said them.
    EXPECT_EQ(later,
              "ofxOscMessage::getArgAsFloat: warning: argument 0 is an int32, converting it, "
              "100 times\n");
}

// Those counted in the last second are said at exit, since nothing later would say them; once.
TEST(OscMessage, DiagnosticsNotYetSaidAreSaidAtExit) {
    ofxOscMessage m;
    m.setAddress("/last/second");
    m.addIntArg(1);
    m.addStringArg("seven");
    const std::string line =
        "ofxOscMessage::getArgAsInt32: error: argument 1 is string, not a number; reading 0";
    testing::internal::CaptureStderr();
    // One read is said at once and two are held back, hence the 2 times expected from the report
    // at exit.
    for (int i = 0; i < 3; ++i) m.getArgAsInt32(1);
    const std::string whileReading = testing::internal::GetCapturedStderr();
    EXPECT_EQ(whileReading, line + ", 1 time\n");
    // What other tests in this process left is said too.
    testing::internal::CaptureStderr();
    // Called directly, so the report can be captured while the process is still running.
    ofReportWhatIsLeft();
    const std::string atExit = testing::internal::GetCapturedStderr();
    EXPECT_NE(atExit.find(line + ", 2 times\n"), std::string::npos) << atExit;
    testing::internal::CaptureStderr();
    ofReportWhatIsLeft();
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.find(line), std::string::npos) << "said twice: " << again;
}

TEST(OscMessage, AFloatBeyondTheInt32RangeOrNotANumberReadsAsTheBoundOrZero) {
    ofxOscMessage m;
    // Converting a float outside the int32 range is undefined behaviour in C++, so the getter has
    // to settle these values before any cast.
    m.addFloatArg(1e10f);
    m.addFloatArg(-1e10f);
    // NaN compares false with both bounds, so a range check alone can let it through to the cast.
    m.addFloatArg(std::nanf(""));
    m.addFloatArg(INFINITY);
    // Exactly -2^31, the lowest int32 and representable as a float: the edge of the range, not
    // beyond it.
    m.addFloatArg(-2147483648.0f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.getArgAsInt32(0), INT32_MAX);
    EXPECT_EQ(m.getArgAsInt32(1), INT32_MIN);
    EXPECT_EQ(m.getArgAsInt32(2), 0);
    EXPECT_EQ(m.getArgAsInt32(3), INT32_MAX);
    EXPECT_EQ(m.getArgAsInt32(4), INT32_MIN);
    testing::internal::GetCapturedStderr();
}

TEST(OscMessage, StringsAndTypesReadBackAndOtherTypesGiveNothing) {
    const ofxOscMessage m = oneOfEach();
    EXPECT_EQ(m.getArgType(0), OFXOSC_TYPE_FLOAT);
    EXPECT_EQ(m.getArgType(1), OFXOSC_TYPE_INT32);
    EXPECT_EQ(m.getArgType(2), OFXOSC_TYPE_STRING);
    EXPECT_EQ(m.getArgAsString(2), "text");
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.getArgType(3), OFXOSC_TYPE_NONE);
    EXPECT_EQ(m.getArgAsString(0), "");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(OscMessage, CopyTakesAddressAndSenderAndAppendsTheArguments) {
    // The source's three arguments land behind the target's own two, at indices 2 to 4, while
    // address and sender are replaced.
    ofxOscMessage source = oneOfEach();
    source.setRemoteEndpoint("10.0.0.2", 9000);
    ofxOscMessage target;
    target.setAddress("/old");
    target.addStringArg("kept");
    target.addIntArg(1);
    target.copy(source);
    EXPECT_EQ(target.getAddress(), "/each");
    EXPECT_EQ(target.getRemoteIp(), "10.0.0.2");
    EXPECT_EQ(target.getRemotePort(), 9000);
    ASSERT_EQ(target.getNumArgs(), 5);
    EXPECT_EQ(target.getArgAsString(0), "kept");
    EXPECT_EQ(target.getArgAsInt32(1), 1);
    EXPECT_EQ(target.getArgAsFloat(2), -2.75f);
    EXPECT_EQ(target.getArgAsString(4), "text");

    // Copying a message onto itself appends to the list being read. The three arguments must be
    // doubled once, to six, with index 2 repeated at 5; a loop that followed the growing count
    // would not end.
    source.copy(source);
    EXPECT_EQ(source.getNumArgs(), 6);
    EXPECT_EQ(source.getArgAsString(2), "text");
    EXPECT_EQ(source.getArgAsString(5), "text");
    // The target owns what it took: the source emptied leaves it as it was.
    source.clear();
    EXPECT_EQ(source.getAddress(), "");
    EXPECT_EQ(source.getRemoteIp(), "");
    EXPECT_EQ(source.getRemotePort(), 0);
    EXPECT_EQ(source.getNumArgs(), 0);
    EXPECT_EQ(target.getArgAsString(4), "text");
}

}  // namespace
