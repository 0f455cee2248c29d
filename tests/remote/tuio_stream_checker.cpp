/*
 * Judges a series of TUIO cursor datagrams as a strict client would, remembering what came before.
 * Each datagram is parsed into a frame of its own, and the first rule it breaks is noted with the
 * datagram's number and ends the work on it. Only a frame that passes replaces the live cursors
 * and joins the accepted frames, so a broken one leaves both as they were. Datagrams must be
 * handed over in the order they arrived, because frame numbers and cursor lives are checked
 * against the last accepted frame.
 */
#include "tuio_stream_checker.h"

#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <cstring>

namespace tuio {
namespace {

// One letter per argument, so the whole signature can be compared at once: a full set reads
// sifffff.
std::string typeTagsOf(const osc::ReceivedMessage& message) {
    return std::string(message.TypeTags(), message.ArgumentCount());
}

}  // namespace

void StreamChecker::breach(const std::string& what) {
    breaches.push_back("datagram " + std::to_string(datagrams) + ": " + what);
}

void StreamChecker::take(const char* data, std::size_t size) {
    // Counted before parsing, so that broken datagrams have a number too; the first is 1.
    ++datagrams;
    Frame frame;
    try {
        const osc::ReceivedPacket packet(data, osc::osc_bundle_element_size_t(size));
        if (!packet.IsBundle()) return breach("a lone message; TUIO sends every frame as a bundle");
        const osc::ReceivedBundle bundle(packet);

        bool haveAlive = false;
        bool haveFseq = false;
        for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
            if (element->IsBundle()) return breach("a bundle inside the frame's bundle");
            const osc::ReceivedMessage message(*element);
            if (std::strcmp(message.AddressPattern(), "/tuio/2Dcur") != 0) {
                return breach(std::string("address ") + message.AddressPattern());
            }
            const std::string tags = typeTagsOf(message);
            if (tags.empty() || tags[0] != 's') return breach("a message without a command word");
            // fseq closes a frame, so whatever follows it in the bundle is a breach, even a second
            // fseq.
            if (haveFseq) return breach("a message after fseq");
            auto argument = message.ArgumentsBegin();
            const std::string command = (argument++)->AsString();

            if (command == "source") {
                if (haveAlive || !frame.source.empty())
                    return breach("source after alive or twice");
                if (tags != "ss") return breach("source with the types " + tags);
                frame.source = argument->AsString();
            } else if (command == "alive") {
                if (haveAlive) return breach("two alive messages");
                // The search starts behind the command word: "sii" passes, "sif" does not, and a
                // bare "s" is a frame with no cursors.
                if (tags.find_first_not_of('i', 1) != std::string::npos) {
                    return breach("alive with the types " + tags);
                }
                for (; argument != message.ArgumentsEnd(); ++argument) {
                    frame.alive.push_back(argument->AsInt32());
                }
                haveAlive = true;
            } else if (command == "set") {
                if (!haveAlive) return breach("set before alive");
                if (tags != "sifffff") return breach("set with the types " + tags);
                const std::int32_t id = (argument++)->AsInt32();
                // The ids come from the alive message of this same frame, which is why alive must
                // precede every set.
                if (std::find(frame.alive.begin(), frame.alive.end(), id) == frame.alive.end()) {
                    return breach("set for cursor " + std::to_string(id) + " that is not alive");
                }
                CursorState& state = frame.sets[id];
                state.x = (argument++)->AsFloat();
                state.y = (argument++)->AsFloat();
                state.velocityX = (argument++)->AsFloat();
                state.velocityY = (argument++)->AsFloat();
                state.acceleration = argument->AsFloat();
            } else if (command == "fseq") {
                if (tags != "si") return breach("fseq with the types " + tags);
                frame.fseq = argument->AsInt32();
                haveFseq = true;
            } else {
                return breach("unknown command " + command);
            }
        }
        if (!haveAlive) return breach("a frame without alive");
        if (!haveFseq) return breach("a frame without fseq");
        // The first frame may start at any number. Later ones must lie above the last accepted
        // one, though gaps are allowed: after 7, 9 passes but 7 and 5 do not.
        if (!taken.empty() && frame.fseq <= taken.back().fseq) {
            return breach("fseq " + std::to_string(frame.fseq) + " after " +
                          std::to_string(taken.back().fseq));
        }
    } catch (const osc::Exception& malformed) {
        return breach(std::string("malformed: ") + malformed.what());
    }

    // A cursor lives from the first frame that names it alive until the first that does not.
    std::map<std::int32_t, CursorState> next;
    for (const std::int32_t id : frame.alive) {
        const auto known = live.find(id);
        const auto set = frame.sets.find(id);
        if (known == live.end()) {
            // A cursor new to the stream has no earlier position to fall back on, so its first
            // frame must bring a set.
            if (set == frame.sets.end())
                return breach("cursor " + std::to_string(id) + " became alive without a set");
            seen.push_back(id);
        }
        // Without a set, a cursor keeps its last state. known is valid in that case, because a new
        // cursor without a set has already been turned away above.
        next[id] = set != frame.sets.end() ? set->second : known->second;
    }
    // The whole map is replaced, which drops the cursors this frame did not name alive.
    live = std::move(next);
    taken.push_back(std::move(frame));
}

}  // namespace tuio
