// A dummy script built-in of the online services (shows what adding one takes).
#include "script/scriptregistry.h"

static void bDummy(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setString(QStringLiteral("dummy"));
}

const SScriptBuiltinRow kDummyRows[] = {{u"dummyBuiltin", &bDummy}};
const CScriptBuiltinRegistration kDummyBuiltins(EScriptTable::Globals, "online dummy", kDummyRows);
