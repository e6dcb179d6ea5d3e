#pragma once

#include "TestDatabase.h"

#include <QCoreApplication>
#include <QTest>

// Runs a test class once per database engine: SQLite always, PostgreSQL when
// VESK_TEST_PG_URL names a server. The class takes the backend in its constructor.
template <typename TestClass> int runOnEveryBackend(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    for (const auto backend : vesk::test::TestDatabase::availableBackends()) {
        qInfo().noquote() << "=== backend:" << vesk::test::TestDatabase::backendName(backend);
        TestClass test(backend);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

// clang-format off
#define VESK_BACKEND_TEST_MAIN(TestClass) \
    int main(int argc, char *argv[]) { return runOnEveryBackend<TestClass>(argc, argv); }
// clang-format on
