#include "engine/effectgate.h"

#include <QFileInfo>

namespace {
thread_local IEffectJudge *t_judge = nullptr;
}

bool effectAllowed(EEffect effect, const QString &what)
{
    IEffectJudge *judge = t_judge;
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

CEffectJudgeScope::CEffectJudgeScope(IEffectJudge *judge) : m_previous(t_judge)
{
    t_judge = judge;
}

CEffectJudgeScope::~CEffectJudgeScope()
{
    t_judge = m_previous;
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
