/*
 * Keeps the registered test classes in one list filled during static initialization and runs each
 * through QTest in order, or only the one named by -class.
 */
#include "TestRegistry.h"

#include <QStringList>
#include <QTest>

#include <vector>

namespace {
struct Entry
{
    const char *name;
    TestRegistry::Factory factory;
};

std::vector<Entry> &entries()
{
    // A function-local static, so the list exists before any other file's static registration uses
    // it.
    static std::vector<Entry> list;
    return list;
}
} // namespace

bool TestRegistry::add(const char *name, Factory factory)
{
    entries().push_back({ name, std::move(factory) });
    return true;
}

// Arguments are those of QTest, plus "-class Name" to run one class only.
int TestRegistry::runAll(int argc, char **argv)
{
    QStringList args;
    QString only;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "-class" && i + 1 < argc) {
            only = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        args << QString::fromLocal8Bit(argv[i]);
    }
    int failed = 0;
    for (const Entry &entry : entries()) {
        if (!only.isEmpty() && only != QLatin1String(entry.name))
            continue;
        std::unique_ptr<QObject> test = entry.factory();
        // Counts failing classes, not failing functions.
        failed += QTest::qExec(test.get(), args) != 0 ? 1 : 0;
    }
    return failed;
}
