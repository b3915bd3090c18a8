// Generates the cached benchmark databases ahead of time (they are also
// generated on the first benchmark run that needs them).
#include <QCoreApplication>

#include <cstdio>

#include "bench/data/fixture.h"
#include "platform/firebird/database.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        for (const t6bench::PracticeSize& size : { t6bench::kPractice, t6bench::kResearch })
            std::printf("%s\n", qPrintable(t6bench::EnsurePracticeDataRoot(size)));
    } catch (const t6::fb::DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
