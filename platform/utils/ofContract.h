#pragma once

// The contracts a header states in words ("not while listening", the thread that may call),
// checked where they are stated, in the builds with tests and in the sanitizer builds, which
// define OF_CHECK_CONTRACTS; elsewhere they cost nothing. A broken one ends the process at
// once with where and what, since what follows it is already wrong.

//! Says which contract was broken where, on standard error, and aborts. Any thread.
[[noreturn]] void ofContractBroken(const char* contract, const char* file, int line);

#ifdef OF_CHECK_CONTRACTS
#define ofContract(condition, contract) \
    ((condition) ? void(0) : ofContractBroken(contract, __FILE__, __LINE__))
#else
#define ofContract(condition, contract) void(0)
#endif

#include <thread>

//! The one thread a seam may be called from: the first that calls it. Checked where ofContract
//! is; elsewhere it records nothing.
class ofContractThread {
public:
    //! Breaks contract unless the calling thread is the seam's.
    void check(const char* contract) {
#ifdef OF_CHECK_CONTRACTS
        if (owner == std::thread::id()) owner = std::this_thread::get_id();
#endif
        ofContract(owner == std::this_thread::get_id(), contract);
        (void)contract;
    }

private:
    std::thread::id owner;
};
