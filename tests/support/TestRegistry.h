#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Each test class of an area registers itself here; the area's one executable
// runs them all in order of registration.
namespace TestRegistry {
using Factory = std::function<std::unique_ptr<QObject>()>;
bool add(const char *name, Factory factory);
int runAll(int argc, char **argv);
} // namespace TestRegistry

#define QUONDA_TEST(Class)                                                                                             \
    static const bool registered_##Class = TestRegistry::add(#Class, [] { return std::make_unique<Class>(); });
