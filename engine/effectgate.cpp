#include "engine/effectgate.h"

#include <QFileInfo>

namespace {
thread_local EffectJudgeRef t_judge;
}

bool effectAllowed(EEffect effect, const QString &what)
{
    EffectJudgeRef judge = t_judge;
    if (!judge)
        return true;
    // The question itself may run keys or dialogs; nothing it does is
    // judged again.
    CEffectJudgeScope none(nullptr);
    return judge->allowEffect(effect, what);
}

bool effectJudgeActive()
{
    return t_judge != nullptr;
}

EffectJudgeRef heldEffectJudge()
{
    return t_judge;
}

CEffectJudgeScope::CEffectJudgeScope(EffectJudgeRef judge) : m_previous(std::move(t_judge))
{
    t_judge = std::move(judge);
}

CEffectJudgeScope::~CEffectJudgeScope()
{
    t_judge = std::move(m_previous);
}

bool fileWriteAllowed(const QString &path, const QString &ownPath)
{
    if (!effectJudgeActive())
        return true;
    if (!ownPath.isEmpty()) {
        const QFileInfo target(path), own(ownPath);
        const QString a = target.canonicalFilePath(), b = own.canonicalFilePath();
        if (!a.isEmpty() ? a == b : target.absoluteFilePath() == own.absoluteFilePath())
            return true;
    }
    return effectAllowed(EEffect::File, path);
}
