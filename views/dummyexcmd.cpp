// A command of this folder's own, to show what adding one takes.
#include "edit/exregistry.h"
#include "edit/viengine.h"

namespace {

bool greet(SExCall &x)
{
    x.vi.message = QStringLiteral("こんにちは、%1").arg(x.arg);
    return true;
}

const CExCommandRegistration kGreet({{u"zzhello", ExRangeNone, u"zzhello <名前>", u"あいさつ"}}, ExServesAny,
                                    EExStage::Application, &greet);

}  // namespace
