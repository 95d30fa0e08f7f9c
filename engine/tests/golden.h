#pragma once
// Golden files: the expected output of a test kept beside it (text dumps,
// images). Running the tests with ZN_UPDATE_GOLDEN=1 writes the output as
// the new golden file instead of comparing; review the diff before committing.

#include <QString>

inline bool updatingGoldenFiles()
{
    return qEnvironmentVariableIsSet("ZN_UPDATE_GOLDEN") && qEnvironmentVariable("ZN_UPDATE_GOLDEN") != u"0";
}
