#include "settings/keyassignjudge.h"

EffectJudgeRef &keyAssignmentJudge()
{
    static EffectJudgeRef judge;
    return judge;
}
