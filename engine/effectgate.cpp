#include "engine/effectgate.h"

#include "engine/plantedkeys.h"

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
    // A file the program later reads commands or settings from is a
    // privileged setting too (engine/plantedkeys.h).
    if (effect == EEffect::File && isPlantedFile(what) && !judge->allowEffect(EEffect::Setting, what))
        return false;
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
    // A file read later as commands or settings is never the document's own
    // to write back freely (engine/plantedkeys.h).
    if (isPlantedFile(path))
        return effectAllowed(EEffect::File, path);
    if (!ownPath.isEmpty()) {
        const QFileInfo target(path), own(ownPath);
        const QString a = target.canonicalFilePath(), b = own.canonicalFilePath();
        if (!a.isEmpty() ? a == b : target.absoluteFilePath() == own.absoluteFilePath())
            return true;
    }
    return effectAllowed(EEffect::File, path);
}
