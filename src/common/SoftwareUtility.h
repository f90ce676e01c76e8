#pragma once

#include <QString>

// The application's own version texts, as the build sets them: the version
// users see ("1.0") and the build number that tells two builds of it apart.
class SoftwareUtility
{
public:
    static QString version();
    static QString build();
};
