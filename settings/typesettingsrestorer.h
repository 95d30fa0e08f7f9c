#pragma once
// Keeps a copy of a type's values and puts them back when it ends, for code
// that changes a shared type for a while (the self-test suites change the
// "Default" type that every new engine uses).

#include <memory>

class CTypeSettings;

class CTypeSettingsRestorer {
public:
    explicit CTypeSettingsRestorer(CTypeSettings *ts);
    ~CTypeSettingsRestorer();
    CTypeSettingsRestorer(const CTypeSettingsRestorer &) = delete;
    CTypeSettingsRestorer &operator=(const CTypeSettingsRestorer &) = delete;

private:
    CTypeSettings *m_ts;
    std::unique_ptr<CTypeSettings> m_saved;
};
