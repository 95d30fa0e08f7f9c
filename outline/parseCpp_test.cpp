// Built-in suite: the declared type of a variable read from a tags line.

#include "engine/testframework.h"
#include "outline/cppdecl.h"

namespace {

bool parseCppTest()
{
    CTestCase tc(QStringLiteral("parseCpp"));
    const QString file = testSourceName(__FILE__);
    const QString name = QString::fromLatin1("g_ptr");
    const QString line = QStringLiteral("g_ptr\t.\\test1.cpp\t/^CHoge *g_ptr;$/;\"\tv\n");
    QString type;
    QString element;
    quint8 indirection = 0;
    const bool parsed = parseTagLine(name, line, type, element, indirection);
    // A tags line is the name, the file and the address, separated by
    // tabs; here the address is a search pattern followed by the
    // extension marker and the kind v (a variable). The pattern holds the
    // declaration "CHoge *g_ptr;": the scan finds g_ptr in it, so the line
    // is usable, the type is CHoge, there are no template arguments, and
    // the "*" makes g_ptr a pointer without becoming part of the type.
    // The checks carry the lines they stand on, as the report of a failed
    // check names its file and line.
    tc.checkTrue(parsed, file, 26);
    tc.checkEqualStr(QStringLiteral("CHoge"), type, file, 27);
    tc.checkEqualStr(QString(), element, file, 28);
    tc.checkTrue(indirection != 0, file, 29);
    return true;
}

}  // namespace

ZN_UNIT_SUITE(ParseCpp, "parseCpp", parseCppTest);
