#pragma once
// The container benchmark started by the ex command "perftest": it times
// copying a large character array into a standard vector and into
// gap_vector, and appending 10,000 lines to CEditBuffer and to a text
// engine, and prints the times in seconds. It checks nothing.

#include "views/outputsink.h"

#include <QtGlobal>

// A reading of the program's steady clock in milliseconds.
qint64 clockStamp();
// Seconds since a stamp of clockStamp().
double elapsedSeconds(qint64 stamp);

// Runs the benchmark, printing its lines to `out`; returns true. A copy
// that cannot be allocated is reported as a line of the output.
bool performanceTest(COutputStream &out);
