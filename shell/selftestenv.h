#pragma once
// The surroundings of a headless run of the built-in suites ("zuno
// -unittest"), where no application object exists: the application
// services answer from one "Default" type and global settings holding the
// program's built-in values, and the vi engine's mode is a stored value.
// Installed for the life of the object.

#include <memory>

class CSelfTestEnvironment {
public:
    CSelfTestEnvironment();
    ~CSelfTestEnvironment();
    CSelfTestEnvironment(const CSelfTestEnvironment &) = delete;
    CSelfTestEnvironment &operator=(const CSelfTestEnvironment &) = delete;

private:
    struct SImpl;
    std::unique_ptr<SImpl> m;
};
