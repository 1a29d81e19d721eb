// SPDX-License-Identifier: MIT
#pragma once

// A test's main that can run a share of its test functions, so that ctest can run the parts of a
// long test side by side, one a core. With FT_TEST_SHARD=K/N in the environment and no arguments,
// only every N-th test function from the K-th (counting from 1) runs, each with its data rows and
// the test's initTestCase and cleanupTestCase. Arguments (a function's name, QTest's options), or
// no FT_TEST_SHARD, run the test as QTEST_GUILESS_MAIN would.

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace ft_test {

// The arguments for QTest::qExec: the program's own, or the program's name and the functions of
// the shard named by FT_TEST_SHARD.
inline QStringList shard_arguments(const QObject& test, int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const QByteArray shard = qgetenv("FT_TEST_SHARD");
    if (shard.isEmpty() || argc > 1) return arguments;

    const QList<QByteArray> parts = shard.split('/');
    bool part_ok = false;
    bool count_ok = false;
    const int part = parts.size() == 2 ? parts[0].toInt(&part_ok) : 0;
    const int count = parts.size() == 2 ? parts[1].toInt(&count_ok) : 0;
    if (!part_ok || !count_ok || count < 1 || part < 1 || part > count) {
        std::fprintf(stderr, "FT_TEST_SHARD must be K/N with 1 <= K <= N, not \"%s\"\n",
                     shard.constData());
        std::exit(2);
    }

    // QTest runs a test object's private slots that take no arguments, in the order declared;
    // those below are not test functions of their own.
    QStringList functions;
    const QMetaObject& meta = *test.metaObject();
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0)
            continue;
        const QByteArray name = method.name();
        if (name == "initTestCase" || name == "cleanupTestCase" || name == "init" ||
            name == "cleanup" || name.endsWith("_data"))
            continue;
        functions.append(QString::fromLatin1(name));
    }
    if (functions.size() < count) {
        std::fprintf(stderr, "%d shards asked of %d test functions\n", count,
                     static_cast<int>(functions.size()));
        std::exit(2);
    }
    for (qsizetype i = part - 1; i < functions.size(); i += count) arguments.append(functions[i]);
    return arguments;
}

}  // namespace ft_test

// QTEST_GUILESS_MAIN, but for the arguments it gives QTest::qExec.
#define FT_TEST_GUILESS_MAIN_IN_SHARDS(TestObject)                          \
    int main(int argc, char* argv[]) {                                      \
        QTest::Internal::callInitMain<TestObject>();                        \
        QTEST_QAPP_SETUP(QCoreApplication)                                  \
        TestObject tc;                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                          \
        return QTest::qExec(&tc, ft_test::shard_arguments(tc, argc, argv)); \
    }
