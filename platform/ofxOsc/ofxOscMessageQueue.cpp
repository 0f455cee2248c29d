#include "ofxOscMessageQueue.h"

#include <utility>

#include "ofContract.h"

namespace {
// The ring's first size: a few datagrams' messages. It doubles from there as a backlog needs,
// to twice the count bound at most (the queue full, and a batch of datagrams staged behind it).
const std::size_t firstSlots = 64;
// A slot whose message held more than this gives its memory back when the message is taken,
// so that what the ring keeps between messages stays small beside the byte bound: strings
// longer than a tracker's, and arguments past those held in the message itself, are not kept.
const std::size_t keptBytes = sizeof(ofxOscMessage) + 64;
}  // namespace

ofxOscQueuedMessage& ofxOscMessageQueue::stage() {
    checkProducer("ofxOscMessageQueue::stage: the producer's thread");
#ifdef OF_CHECK_CONTRACTS
    if (stagedEnd == queuedEnd) producer = std::this_thread::get_id();
#endif
    if (slots.empty() || stagedEnd - oldestSeen == slots.size()) {
        const std::lock_guard<std::mutex> held(mutex);
        oldestSeen = oldest;
        if (slots.empty() || stagedEnd - oldestSeen == slots.size()) grow();
    }
    ofxOscQueuedMessage& next = slot(stagedEnd++);
    next.message.clear();
    next.bytes = 0;
    return next;
}

void ofxOscMessageQueue::grow() {
    std::vector<ofxOscQueuedMessage> larger(slots.empty() ? firstSlots : 2 * slots.size());
    for (std::size_t position = oldest; position < stagedEnd; ++position) {
        larger[position & (larger.size() - 1)] = std::move(slot(position));
    }
    slots.swap(larger);
}

std::size_t ofxOscMessageQueue::dropStaged(std::size_t keep) {
    checkProducer("ofxOscMessageQueue::dropStaged: the producer's thread");
    if (keep >= staged()) return 0;
    const std::size_t dropped = staged() - keep;
    // Left as they are: the next stage empties each slot as it takes it.
    stagedEnd -= dropped;
    return dropped;
}

ofxOscRefusal ofxOscMessageQueue::queueStaged() {
    checkProducer("ofxOscMessageQueue::queueStaged: the producer's thread");
    if (staged() == 0) return ofxOscRefusal::none;
    const std::lock_guard<std::mutex> held(mutex);
    oldestSeen = oldest;
    for (; queuedEnd < stagedEnd; ++queuedEnd) {
        // A refused message stays staged, for its producer to keep or drop.
        if (queuedEnd - oldest >= ofxOscMaxQueuedMessages) return ofxOscRefusal::fullByCount;
        const std::size_t bytes = slot(queuedEnd).bytes;
        if (queuedBytes + bytes > ofxOscMaxQueuedBytes) return ofxOscRefusal::fullByBytes;
        queuedBytes += bytes;
    }
    return ofxOscRefusal::none;
}

ofxOscRefusal ofxOscMessageQueue::append(ofxOscMessage&& message) {
    ofContract(staged() == 0, "ofxOscMessageQueue::append: nothing staged");
    ofxOscQueuedMessage& built = stage();
    built.bytes = message.heldBytes();
    built.message = std::move(message);
    const ofxOscRefusal refusal = queueStaged();
    dropStaged();
    return refusal;
}

bool ofxOscMessageQueue::hasMessages() {
    const std::lock_guard<std::mutex> held(mutex);
    consumer.check("ofxOscMessageQueue::hasMessages: the consumer's thread");
    return oldest != queuedEnd;
}

std::size_t ofxOscMessageQueue::size() {
    const std::lock_guard<std::mutex> held(mutex);
    consumer.check("ofxOscMessageQueue::size: the consumer's thread");
    return queuedEnd - oldest;
}

std::size_t ofxOscMessageQueue::heldBytes() {
    const std::lock_guard<std::mutex> held(mutex);
    return queuedBytes;
}

bool ofxOscMessageQueue::takeOldest(ofxOscMessage* target) {
    const std::lock_guard<std::mutex> held(mutex);
    consumer.check("ofxOscMessageQueue::takeOldest: the consumer's thread");
    if (oldest == queuedEnd) return false;
    ofxOscQueuedMessage& taken = slot(oldest++);
    queuedBytes -= taken.bytes;
    target->copy(taken.message);
    if (taken.bytes > keptBytes) taken.message = ofxOscMessage();
    return true;
}

void ofxOscMessageQueue::clear() {
    const std::lock_guard<std::mutex> held(mutex);
    for (; oldest < queuedEnd; ++oldest) slot(oldest).message = ofxOscMessage();
    queuedBytes = 0;
}

void ofxOscMessageQueue::checkProducer(const char* contract) const {
    ofContract(staged() == 0 || producer == std::this_thread::get_id(), contract);
    (void)contract;
}
