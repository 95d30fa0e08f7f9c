/*
 * Turns modified documents into rescue items, each holding a name and a function that writes the
 * document to a given path, and hands them to rescueUnsavedTexts. The outcome is stored for the
 * next start, where takeRescueMessage turns it into a message, and is also reported at exit. The
 * write functions for texts and binaries hold raw pointers, so those documents must stay alive
 * until the rescue call returns.
 */
#include "docrescue.h"

#include "document/zndoc.h"
#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/profile.h"
#include "shell/exitreport.h"
#include "views/bindoc.h"
#include "views/projectdoc.h"

#include <QFileInfo>

namespace {

// Packs one text document for the rescue; nothing is written until the returned function is called
// with a path.
SRescueItem textItem(CZnDoc *d, CEditEngine *e)
{
    const QString name = d->pathName().isEmpty() ? d->getTitleWithoutModifiedMark() : d->pathName();
    // Every character takes a byte at least in any code; half of the units
    // bounds a text of pairs as well.
    qint64 units = 0;
    for (int line = 0; line < e->lineCount(); ++line)
        units += e->lineLength(line);
    return {name,
            [e](const QString &path) {
                // In the document's own code; text that code cannot hold
                // goes out as UTF-8 rather than as '?'. No generation backup
                // of a copy kept for the user.
                SSaveOptions quiet;
                quiet.confirmUnmappable = [](qint64, const QString &) { return false; };
                const bool backups = e->backupAllowed();
                // Switched off for this one save and put back afterwards, whether or not the save
                // succeeded.
                e->setBackupAllowed(false);
                const bool saved = e->saveWholeFile(path, false, QString(), &quiet);
                e->setBackupAllowed(backups);
                // Any failed save leads here, not only unmappable text, so the UTF-8 copy is a
                // second try at the same path.
                return saved || writeRescuedBytes(path, e->text().toUtf8());
            },
            units / 2};
}

}  // namespace

void rescueModifiedDocuments(const std::vector<CZnDoc *> &texts,
                             const std::vector<CBinDoc *> &binaries,
                             const std::vector<CProjectDoc *> &projects,
                             const SRescuePlaces &places)
{
    std::vector<SRescueItem> items;
    for (CZnDoc *d : texts)
        if (CEditEngine *e = d->engine(); e && d->isModified())
            items.push_back(textItem(d, e));
    for (CBinDoc *d : binaries)
        if (d->isModified())
            items.push_back({d->pathName().isEmpty() ? d->plainTitle() : d->pathName(),
                             [d](const QString &path) { return d->onSaveDocument(path); }, qint64(d->buffer.size())});
    // Project bytes are produced here, while the list is built; texts and binaries are converted
    // only when their function runs.
    for (CProjectDoc *p : projects)
        if (p->isModified())
            items.push_back({p->pathName.isEmpty() ? p->titleWithoutModifiedMark() : p->pathName,
                             [bytes = p->writeProject()](const QString &path) { return writeRescuedBytes(path, bytes); }});
    if (items.empty())
        return;
    const SRescueOutcome outcome = rescueUnsavedTexts(items, places, QDateTime::currentDateTime());
    for (CZnDoc *d : texts)
        if (d->isModified())
            d->setModifiedFlag(false);
    for (CBinDoc *d : binaries)
        if (d->isModified())
            d->setModifiedFlag(false);
    for (CProjectDoc *p : projects)
        if (p->isModified())
            p->setModified(false);
    rememberRescuedTexts(outcome);
    QStringList report = rescueReportLines(outcome, places);
    // The separate record is tried only when the profile sync fails, and the extra line is added
    // only when both fail.
    if (!CProfileStore::instance().sync() && !recordRescuedTexts(outcome, places))
        report << QStringLiteral("書き出した場所を次の起動で知らせることができません。");
    reportAtExit(report);
}

SRescuePlaces rescuePlacesOfProfile()
{
    return rescuePlacesFor(QFileInfo(CProfileStore::instance().registry().fileName()).absolutePath());
}

QString takeRescueMessage(const SRescuePlaces &places)
{
    const SRescueOutcome told = takeRescuedTexts(places);
    if (told.empty())
        return {};
    CProfileStore::instance().sync();
    return rescuedTextsMessage(told);
}
