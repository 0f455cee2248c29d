#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Everything the platform says on standard error about what it dropped, converted, ignored or
// could not write goes through here: one table of what can be said, one line form, one rule for
// how often, and one call at exit for what is left. An operator learns what happens without a
// line for each of a flood's datagrams filling the log.
//
// The line form: "<source>: <text>", and for what is counted ", <verb> <count> <unit>s" after
// it, the count being those since the last line of the same kind and subject. The first of a
// kind and subject is said at once; later ones at most once a second (or, for ignored
// addresses, only at exit with how many came in all); whatever is left at exit.

//! What can be said. The table in ofReporter.cpp gives each its words.
enum class ofNotice {
    // The receive path.
    datagramTooLarge,
    malformedPacket,
    unsupportedArgument,
    queueFullByCount,
    queueFullByBytes,
    receiveBufferFull,
    receiveEnded,
    ignoredAddress,
    // The OSC argument getters; the subject is the getter's line after "ofxOscMessage::".
    argumentOutOfRange,
    argumentTruncated,
    argumentConverted,
    argumentNotANumber,
    argumentNotAString,
    // The line writer.
    outputNotRead,
    outputLost,
    outputGone,
    outputClosed,
    outputFailing,
    errorNotRead,
    errorLost,
};

//! The name the writer's own lines begin with, given by main before anything is said; until
//! then, the process's own name. Main thread, at start.
void ofSetProgramName(std::string_view name);
//! The name given by ofSetProgramName. Any thread once set.
const std::string& ofGetProgramName();

//! Counts count more of notice about subject (an address, a getter's line, a bound; empty when
//! the text needs none) and says what is due. Those of another scope (the address a getter read
//! from, say) are counted apart, under the same words. Never waits for a reader. Any thread.
void ofReport(ofNotice notice, std::string_view subject = {}, std::size_t count = 1,
              std::string_view scope = {});
//! Says what the once-a-second rule lets out now, the line writer's counts among them: for a
//! thread that runs for a long time without reporting (the receive thread, between datagrams).
//! Costs a clock read when nothing is pending. Any thread.
void ofReportDue();
//! Says everything counted and not said yet, however recently the last line went: at exit.
//! Any thread.
void ofReportWhatIsLeft();
