#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

// A bounded mutation fuzzer for the parsers that take outside input. Each target is a small
// program: it gives seed inputs and a function that feeds one input to the code under test.
// The driver mutates seeds (and inputs the target accepted) for a fixed number of rounds.
// A refusal is a VeskError with a text; anything else thrown, a crash or a broken invariant
// fails the run and leaves the input in fuzz-failure-<target>.bin.
//
//   fuzz_<target> [COUNT [SEED]]   (default: 2,000 inputs, seed 1)
namespace vesk::fuzz {

enum class Outcome { Accepted, Refused };

struct Target
{
    const char *name;
    QList<QByteArray> seeds;
    // Bytes worth inserting whole (tokens, markers of the format).
    QList<QByteArray> dictionary;
    std::function<Outcome(const QByteArray &input)> run;
};

// Throw this from a target when an accepted input breaks an invariant (round trip, bounds).
struct InvariantBroken
{
    QString what;
};

int runFuzzer(int argc, char *argv[], const Target &target);

} // namespace vesk::fuzz
