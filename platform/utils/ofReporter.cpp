#include "ofReporter.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "ofContract.h"
#include "ofOncePerSecond.h"
#include "ofStandardOutput.h"

namespace {
// How often a kind is said.
enum class Rule {
    // The first at once, then the count since the last line at most once a second, and the
    // rest at exit.
    everySecond,
    // The first at once, then nothing until exit, which says how many came in all: what a
    // sender always sends is one line, not one a second.
    firstAndTotalAtExit,
};

struct Words {
    // The line's start: the source and ": ", or, when null, the program's name and ": ".
    const char* source;
    // "%s" stands for the subject.
    const char* text;
    // What the count is of; a null unit for what is said without one.
    const char* verb;
    const char* unit;
    Rule rule = Rule::everySecond;
};

const char* const receiver = "ofxOscReceiver: ";
const char* const getter = "ofxOscMessage::";

// Indexed by ofNotice.
const Words table[] = {
    {receiver, "datagram over %s bytes", "dropped", "datagram"},
    {receiver, "malformed OSC packet", "dropped", "datagram"},
    {receiver, "argument type other than int32, float32 or string", "dropped", "message"},
    {receiver, "queue full at %s messages", "dropped", "message"},
    {receiver, "queue full at %s MiB", "dropped", "message"},
    {receiver, "socket receive buffer full", "dropped", "datagram"},
    {receiver, "%s; no more OSC messages will be received", nullptr, nullptr},
    // Quoted, so that an empty address or a trailing space shows.
    {receiver, "\"%s\" is not acted on", "ignored", "message", Rule::firstAndTotalAtExit},
    {getter, "%s", "", "time"},
    {getter, "%s", "", "time"},
    {getter, "%s", "", "time"},
    {getter, "%s", "", "time"},
    {getter, "%s", "", "time"},
    {nullptr, "standard output is not being read", "dropped", "echo line"},
    {nullptr, "writing standard output failed", "lost", "echo line"},
    {nullptr, "standard output is gone (its reader has closed it); no more echo lines are written",
     nullptr, nullptr},
    {nullptr, "standard output is closed; no more echo lines are written", nullptr, nullptr},
    {nullptr, "writing standard output failed: %s; echo lines are lost until writes succeed again",
     nullptr, nullptr},
    {nullptr, "standard error is not being read", "dropped", "line"},
    {nullptr, "writing standard error failed", "lost", "line"},
};
static_assert(sizeof table / sizeof table[0] == std::size_t(ofNotice::errorLost) + 1,
              "a line of words for every notice");

// Subjects and scopes come from the network (addresses, getters' lines naming them): past this
// many of their characters, a new one is counted with the others of its kind that came too late.
constexpr std::size_t mostKeyCharacters = std::size_t(1) << 20;

class Reporter {
public:
    void setName(std::string_view given) {
        const std::lock_guard<std::mutex> held(mutex);
        name = given;
    }
    const std::string& programName() {
        const std::lock_guard<std::mutex> held(mutex);
        if (name.empty()) name = program_invocation_short_name;
        return name;
    }

    void report(ofNotice notice, std::string_view subject, std::string_view scope,
                std::size_t count) {
        if (count == 0) return;
        std::vector<Line> lines;
        {
            const std::lock_guard<std::mutex> held(mutex);
            count_(notice, subject, scope, count);
            collect(false, lines);
        }
        say(lines);
    }

    void due(bool atExit) {
        // Nothing pending, and the writer has dropped nothing since it was last looked at.
        if (!atExit && !unsaid.load(std::memory_order_relaxed) && !writerMoved()) return;
        std::vector<Line> lines;
        {
            const std::lock_guard<std::mutex> held(mutex);
            collect(atExit, lines);
        }
        say(lines);
    }

private:
    struct Key {
        ofNotice notice;
        std::string subject;
        std::string scope;
        bool operator<(const Key& other) const {
            return std::tie(notice, subject, scope) <
                   std::tie(other.notice, other.subject, other.scope);
        }
    };
    struct Line {
        std::map<Key, ofOncePerSecond>::iterator tally;
        std::size_t count;
        std::string text;
    };

    void count_(ofNotice notice, std::string_view subject, std::string_view scope,
                std::size_t count) {
        Key key{notice, std::string(subject), std::string(scope)};
        auto tally = tallies.find(key);
        if (tally == tallies.end()) {
            const std::size_t characters = key.subject.size() + key.scope.size();
            if (keyCharacters + characters > mostKeyCharacters) {
                key = {notice, "others that came too late for a line of their own", ""};
            } else {
                keyCharacters += characters;
            }
            tally = tallies.try_emplace(key).first;
        }
        tally->second.add(count);
        unsaid.store(true, std::memory_order_relaxed);
    }

    struct Seen {
        std::size_t dropped = 0;
        std::size_t lost = 0;
        std::size_t failures = 0;
        bool gone = false;
    };

    bool writerMoved() const {
        for (const ofStandardStream stream : {ofStandardStream::output, ofStandardStream::error}) {
            const ofUnwrittenLines now = ofGetUnwrittenLines(stream);
            const Seen& before = seen[int(stream)];
            if (now.dropped != before.dropped || now.lost != before.lost ||
                now.failures != before.failures || (now.gone != 0) != before.gone) {
                return true;
            }
        }
        return false;
    }

    // What the line writer has counted since it was last looked at, taken into the tallies.
    void takeWriterCounts() {
        for (const ofStandardStream stream : {ofStandardStream::output, ofStandardStream::error}) {
            const bool output = stream == ofStandardStream::output;
            const ofUnwrittenLines now = ofGetUnwrittenLines(stream);
            Seen& before = seen[int(stream)];
            if (output && now.failures != before.failures) {
                count_(ofNotice::outputFailing, std::strerror(now.failure), {}, 1);
            }
            if (output && now.gone != 0 && !before.gone) {
                count_(now.gone == EPIPE ? ofNotice::outputGone : ofNotice::outputClosed, {}, {},
                       1);
            }
            if (now.dropped != before.dropped) {
                count_(output ? ofNotice::outputNotRead : ofNotice::errorNotRead, {}, {},
                       now.dropped - before.dropped);
            }
            if (now.lost != before.lost) {
                count_(output ? ofNotice::outputLost : ofNotice::errorLost, {}, {},
                       now.lost - before.lost);
            }
            before = {now.dropped, now.lost, now.failures, now.gone != 0};
        }
    }

    // The lines due now, or at exit all that are left; marked said, to be written once the lock
    // is let go, since a line written may itself be counted by the writer.
    void collect(bool atExit, std::vector<Line>& lines) {
        takeWriterCounts();
        const ofClock::time_point now = ofClock::now();
        bool left = false;
        for (auto tally = tallies.begin(); tally != tallies.end(); ++tally) {
            const Words& words = table[std::size_t(tally->first.notice)];
            ofOncePerSecond& times = tally->second;
            std::size_t count = 0;
            if (words.rule == Rule::everySecond) {
                count = times.due(now, atExit);
                left = left || (count == 0 && times.pending());
            } else if (times.pending() && (atExit || !times.saidOnce())) {
                // The first at once; at exit, all that came.
                count = atExit ? times.total() : times.due(now, true);
            }
            if (count == 0) continue;
            lines.push_back({tally, count, lineOf(words, tally->first.subject, count)});
            times.said(now);
        }
        // Ignored addresses wait for exit: they do not keep the cheap check from passing.
        unsaid.store(left, std::memory_order_relaxed);
    }

    std::string lineOf(const Words& words, const std::string& subject, std::size_t count) {
        std::string line = words.source != nullptr ? words.source : name + ": ";
        const std::string_view text = words.text;
        const std::size_t slot = text.find("%s");
        if (slot == std::string_view::npos) {
            line += text;
        } else {
            line.append(text.substr(0, slot)).append(subject).append(text.substr(slot + 2));
        }
        if (words.unit != nullptr) {
            line += ", ";
            if (*words.verb != '\0') line.append(words.verb).append(" ");
            line += std::to_string(count) + " " + words.unit + (count == 1 ? "" : "s");
        }
        return line;
    }

    void say(std::vector<Line>& lines) {
        for (Line& line : lines) {
            if (ofWriteReportLine(line.text)) continue;
            // Kept for the next line of its kind, which says it with the ones after it.
            const std::lock_guard<std::mutex> held(mutex);
            line.tally->second.keep(line.count);
            unsaid.store(true, std::memory_order_relaxed);
        }
    }

    // Some line is due or waiting for its second: read without the lock, so that the check
    // after each datagram costs next to nothing.
    std::atomic<bool> unsaid{false};
    std::mutex mutex;
    std::string name;
    std::map<Key, ofOncePerSecond> tallies;
    std::size_t keyCharacters = 0;
    Seen seen[2];
};

Reporter& reporter() {
    // Never destroyed: what is left is said at exit, after static destructors may have run.
    static Reporter* const one = new Reporter;
    return *one;
}
}  // namespace

void ofSetProgramName(std::string_view name) { reporter().setName(name); }

const std::string& ofGetProgramName() { return reporter().programName(); }

void ofReport(ofNotice notice, std::string_view subject, std::size_t count,
              std::string_view scope) {
    reporter().report(notice, subject, scope, count);
}

void ofReportDue() { reporter().due(false); }

void ofReportWhatIsLeft() {
    // A line short of only its newline is lost or whole by now, and counted as it is.
    ofFinishLines();
    reporter().due(true);
}

void ofContractBroken(const char* contract, const char* file, int line) {
    // Straight to the descriptor: the writer's lock may be what the broken caller holds.
    const std::string text =
        std::string(file) + ":" + std::to_string(line) + ": contract broken: " + contract + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    std::abort();
}
