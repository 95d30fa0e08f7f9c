// Headers nearly every test reads, compiled once per build. QTest stays
// out: it looks at each test folder's own QT_TESTCASE_BUILDDIR.
#include "ui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
