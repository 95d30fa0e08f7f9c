#pragma once
// The colours of the settings: a COLORREF as the settings keep it
// (0x00BBGGRR; 0x01000000 + n: entry n of the stock 20-colour palette) as a
// colour.

#include <QColor>

#include <cstdint>

QColor colorFromRef(uint32_t ref);
