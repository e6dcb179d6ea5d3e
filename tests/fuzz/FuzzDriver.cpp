/*
 * Runs a mutation fuzzer over one Target. The seeds are first fed unchanged and each must be
 * accepted; then COUNT mutated inputs are fed, each derived from an entry of a pool. The pool
 * starts as the seeds and grows, up to MaxPoolSize, with every input the target accepts, so
 * mutations build on inputs that got past the parser. A VeskError with a text counts as a refusal.
 * An empty text, InvariantBroken or any other std::exception saves the input through keepFailure
 * and ends the run with 1. Every run uses a fixed seed, so it can be repeated.
 */
#include "FuzzDriver.h"

#include "VeskError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <exception>

namespace vesk::fuzz {

namespace {

// Upper bound on a mutated input; anything longer is truncated after mutation.
constexpr qsizetype MaxInputSize = 64 * 1024;
// Pool entries past this count replace earlier mutants instead of being appended.
constexpr qsizetype MaxPoolSize = 512;

// Holds the seeded generator, so a given seed always yields the same sequence of inputs.
class Mutator
{
public:
    Mutator(quint32 seed, const Target &target) : m_random(seed), m_target(target) {}

    // Applies 1 to 4 random edits (1 + bounded(4)) to a copy of the input.
    QByteArray mutate(QByteArray input, const QList<QByteArray> &pool)
    {
        const int steps = 1 + int(m_random.bounded(4));
        for (int i = 0; i < steps; ++i)
            mutateOnce(input, pool);
        if (input.size() > MaxInputSize)
            input.truncate(MaxInputSize);
        return input;
    }

    // The list must not be empty: bounded(0) on the generator is not allowed. The pool always
    // holds at least the seeds, and the dictionary is checked before use.
    const QByteArray &pick(const QList<QByteArray> &list)
    {
        return list.at(qsizetype(m_random.bounded(quint32(list.size()))));
    }
    // Returns 0 for n == 0 instead of calling the generator with an empty range.
    quint32 bounded(quint32 n) { return n == 0 ? 0 : m_random.bounded(n); }

private:
    // With end set, the position can also be input.size(), which allows appending. Without it the
    // position indexes an existing byte; on empty input it returns 0, which the caller must not
    // index.
    qsizetype position(const QByteArray &input, bool end = false)
    {
        return qsizetype(bounded(quint32(input.size() + (end ? 1 : 0))));
    }

    void mutateOnce(QByteArray &input, const QList<QByteArray> &pool)
    {
        static const char interesting[] = {0, 1, 0x7f, char(0x80), char(0xff), char(0xfe), 0x17,
                                           0x18, 0x19, 0x1a, 0x1b, 0x1f, 0x20, 0x40, 0x60};
        // Empty input allows only cases 0 and 1, both of which insert bytes. The other cases index
        // or cut the input and need at least one byte.
        switch (bounded(input.isEmpty() ? 2 : 9)) {
        case 0: // insert a dictionary word
            if (!m_target.dictionary.isEmpty()) {
                input.insert(position(input, true), pick(m_target.dictionary));
                break;
            }
            // With no dictionary, a word insertion becomes a random-bytes insertion.
            [[fallthrough]];
        case 1: // insert random bytes
        {
            QByteArray bytes(1 + bounded(8), '\0');
            for (char &c : bytes)
                c = char(bounded(256));
            input.insert(position(input, true), bytes);
            break;
        }
        case 2: // flip a bit
            input[position(input)] ^= char(1 << bounded(8));
            break;
        case 3: // an interesting byte
            input[position(input)] = interesting[bounded(sizeof(interesting))];
            break;
        case 4: // delete a range
        {
            const qsizetype at = position(input);
            // Removes 1 to min(remaining, 32) bytes. For example, at 10 in a 15-byte input it
            // removes 1 to 5.
            input.remove(at, 1 + bounded(quint32(std::min<qsizetype>(input.size() - at, 32))));
            break;
        }
        case 5: // duplicate a range
        {
            const qsizetype at = position(input);
            // mid clips at the end, so the copied part can be shorter than asked.
            const QByteArray part = input.mid(at, 1 + bounded(64));
            input.insert(position(input, true), part);
            break;
        }
        case 6: // splice with another input
        {
            const QByteArray &other = pick(pool);
            // Joins a prefix of the current input to a suffix of a pool entry; either part may be
            // empty.
            input = input.left(position(input, true)) + other.mid(position(other, true));
            break;
        }
        case 7: // truncate
            input.truncate(position(input, true));
            break;
        default: // a random byte
            input[position(input)] = char(bounded(256));
            break;
        }
    }

    QRandomGenerator m_random;
    const Target &m_target;
};

// Writes the input to fuzz-failure-<name>.bin in the working directory, replacing an earlier file
// for that target, and reports the failure on stderr.
void keepFailure(const Target &target, const QByteArray &input, const QString &what)
{
    const QString path = QStringLiteral("fuzz-failure-%1.bin").arg(QLatin1String(target.name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(input);
    std::fprintf(stderr, "%s: FAILED: %s\n  input kept in %s (%lld bytes)\n", target.name,
                 qPrintable(what), qPrintable(path), static_cast<long long>(input.size()));
}

} // namespace

int runFuzzer(int argc, char *argv[], const Target &target)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // A count that does not parse becomes 0 and is rejected below as a usage error.
    const qint64 count = args.size() > 1 ? args.at(1).toLongLong() : 2000;
    const quint32 seed = args.size() > 2 ? args.at(2).toUInt() : 1;
    // Exit code 2 for usage, 1 for a kept failure, 0 when every input passed.
    if (count <= 0 || target.seeds.isEmpty()) {
        std::fprintf(stderr, "usage: %s [COUNT [SEED]]\n", target.name);
        return 2;
    }
    Mutator mutator(seed, target);
    QList<QByteArray> pool = target.seeds;
    qint64 accepted = 0;
    qint64 refused = 0;
    QElapsedTimer timer;
    timer.start();
    // The seeds are checked before any mutation, so a target that refuses its own seeds fails at
    // once.
    for (const QByteArray &input : target.seeds) {
        // The seeds are valid inputs: each must be accepted as it is.
        try {
            if (target.run(input) != Outcome::Accepted) {
                keepFailure(target, input, QStringLiteral("a seed was refused"));
                return 1;
            }
        } catch (const VeskError &error) {
            keepFailure(target, input, QStringLiteral("a seed was refused: ") + error.message());
            return 1;
        } catch (const InvariantBroken &broken) {
            keepFailure(target, input, broken.what);
            return 1;
        }
    }
    // Each round mutates a pool entry chosen at random.
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray input = mutator.mutate(mutator.pick(pool), pool);
        try {
            if (target.run(input) == Outcome::Accepted) {
                ++accepted;
                // Accepted inputs lead deeper into the format: mutate them further.
                if (pool.size() < MaxPoolSize)
                    pool.append(input);
                else
                    pool[target.seeds.size() + mutator.bounded(MaxPoolSize - target.seeds.size())] =
                        input;
            } else {
                ++refused;
            }
        } catch (const VeskError &error) {
            // A refusal must explain itself: a VeskError with no text is reported as a failure.
            if (error.message().isEmpty()) {
                keepFailure(target, input, QStringLiteral("refused without a message"));
                return 1;
            }
            ++refused;
        } catch (const InvariantBroken &broken) {
            keepFailure(target, input, broken.what);
            return 1;
        } catch (const std::exception &error) {
            keepFailure(target, input, QStringLiteral("unexpected exception: ") +
                                           QString::fromLocal8Bit(error.what()));
            return 1;
        }
    }
    // The rate is guarded against a run shorter than the timer's resolution.
    const double seconds = double(timer.elapsed()) / 1000.0;
    std::printf("%s: %lld inputs (seed %u) in %.1f s, %.0f/s: %lld accepted, %lld refused\n",
                target.name, static_cast<long long>(count), seed, seconds,
                seconds > 0 ? double(count) / seconds : 0.0, static_cast<long long>(accepted),
                static_cast<long long>(refused));
    return 0;
}

} // namespace vesk::fuzz
