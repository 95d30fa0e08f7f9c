#pragma once
// One entry of a settings table: the setting's name and its built-in default
// (an enumerated setting also lists the names of its values).

#include <cstdint>

struct SNamedBool {
    const char *name;
    uint8_t def;
};
struct SNamedInt {
    const char *name;
    int32_t def;
};
struct SNamedString {
    const char *name;
    const char16_t *def;
};
struct SNamedEnum {
    const char *name;
    int count;
    int def;
    const char *const *values;
};
