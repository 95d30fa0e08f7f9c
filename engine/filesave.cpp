#include "engine/fileload.h"

#include "engine/appservices.h"
#include "engine/codec.h"
#include "engine/editengine.h"

#include <QFileInfo>
#include <QSaveFile>

#include <sys/file.h>
#include <unistd.h>

#include <vector>

// ---- the file layer ----

namespace {

class CQtSaveFileWriter : public ISaveFileWriter {
public:
    bool open(const QString &path) override
    {
        m_file.setFileName(path);
        // Never fall back to writing the target in place.
        m_file.setDirectWriteFallback(false);
        return m_file.open(QIODevice::WriteOnly);
    }
    bool write(const char *data, qint64 size) override { return m_file.write(data, size) == size; }
    bool commit() override { return !m_failed && m_file.commit(); }
    void cancel() override
    {
        if (m_file.isOpen()) {
            m_file.cancelWriting();
            m_file.commit(); // discards the temporary file
        }
    }
    QString errorString() const override { return m_file.errorString(); }
    bool copyFrom(int fd, qint64 off, qint64 n) override
    {
        if (!m_file.flush())
            return false;
        const int out = m_file.handle();
        if (out < 0)
            return false;
        const off_t start = ::lseek(out, 0, SEEK_CUR);
        off_t in = off_t(off);
        qint64 done = 0;
        while (done < n) {
            const ssize_t r = ::copy_file_range(fd, &in, out, nullptr, size_t(n - done), 0);
            if (r <= 0) {
                // Not supported here (or the source ended): undo the partial copy.
                if (::lseek(out, start, SEEK_SET) < 0 || ::ftruncate(out, start) != 0)
                    m_failed = true;
                return false;
            }
            done += r;
        }
        return true;
    }

private:
    QSaveFile m_file;
    bool m_failed = false;
};

std::function<std::unique_ptr<ISaveFileWriter>()> g_writerFactory;
GenerationBackupWriter g_backupWriter;

bool isBlankUnit(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isNewlineUnit(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// One change of the save-time rules: replace [from, to) of a line by text.
struct SLineFix {
    STextPos from, to;
    QString text;
};

// The save-time text rules, applied through the change API as one undo
// group so that later undo steps still fit the text.
bool applySaveRules(CEditEngine &engine, bool trimBlanks, bool rewriteNewlines)
{
    const QString nl = engine.newlineString();
    std::vector<SLineFix> fixes;
    for (int line = 1; line <= engine.lineCount(); ++line) {
        int len = 0;
        const QChar *t = engine.getLineText(line, len);
        if (!t || len == 0)
            continue;
        int contentEnd = len;
        while (contentEnd > 0 && isNewlineUnit(t[contentEnd - 1]))
            --contentEnd;
        // In text order, so that applying them backwards keeps positions valid.
        if (trimBlanks) {
            int blankStart = contentEnd;
            while (blankStart > 0 && isBlankUnit(t[blankStart - 1]))
                --blankStart;
            if (blankStart < contentEnd)
                fixes.push_back({STextPos(line, blankStart), STextPos(line, contentEnd), QString()});
        }
        if (rewriteNewlines && contentEnd < len && QStringView(t + contentEnd, len - contentEnd) != nl)
            fixes.push_back({STextPos(line, contentEnd), STextPos(line, len), nl});
    }
    if (fixes.empty())
        return false;
    // Back to front, so that earlier positions stay valid.
    engine.beginUndoGroup();
    for (auto it = fixes.rbegin(); it != fixes.rend(); ++it) {
        STextPos newEnd;
        if (it->text.isEmpty())
            engine.deleteText(it->from, it->to);
        else
            engine.replaceText(it->from, it->to, it->text, newEnd);
    }
    engine.endUndoGroup();
    return true;
}

int effectiveSaveCode(const CEditEngine &engine)
{
    if (isConcreteCharCode(engine.charCode))
        return engine.charCode;
    // A text whose code was never settled (an empty file) is written in the
    // default code, not as raw UTF-16.
    const int code = appServices().globalEnum(QStringLiteral("defaultCharCode"), 0) + 1;
    return isConcreteCharCode(code) ? code : int(CharCodeSjis);
}

} // namespace

std::unique_ptr<ISaveFileWriter> makeSaveFileWriter()
{
    if (g_writerFactory)
        return g_writerFactory();
    return std::make_unique<CQtSaveFileWriter>();
}

void setSaveFileWriterFactory(std::function<std::unique_ptr<ISaveFileWriter>()> factory)
{
    g_writerFactory = std::move(factory);
}

void setGenerationBackupWriter(GenerationBackupWriter writer) { g_backupWriter = std::move(writer); }

// ---- saving ----

bool CEditEngine::saveFile(int first, int end, const QString &path, bool markSaved, const QString &comment,
                           const SSaveOptions *options)
{
    IAppServices &app = appServices();
    lastSaveError.clear();
    // A background read still running finishes first: the whole text is saved.
    finishDelayedRead();
    if (partialText) {
        lastSaveError = partialTextMessage();
        return false;
    }
    if (readOnly) {
        lastSaveError = QStringLiteral("書き込み禁止の文書は保存できません。");
        return false;
    }
    trailingBlanksRemoved = false;
    if (path.isEmpty() || path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        lastSaveError = QStringLiteral("この場所には保存できません: %1").arg(path);
        return false;
    }
    if (lineCount() > 0 && (first < 1 || first >= end || end > lineCount() + 1)) {
        lastSaveError = QStringLiteral("保存する行の範囲が正しくありません。");
        return false;
    }
    bool reopen = false;
    if (keepFileOpen && fileHandle) {
        fileHandle.reset();
        reopen = true;
    }
    auto reopenHandle = [&] {
        if (!reopen)
            return;
        auto f = std::make_unique<QFile>(path);
        if (f->open(QIODevice::ReadOnly)) {
            ::flock(f->handle(), LOCK_SH | LOCK_NB);
            fileHandle = std::move(f);
        }
    };

    if (app.hasSettingsManager()) {
        CTypeSettings *ts = app.typeSettingsForPath(path);
        const bool trim = ts && app.typeBool(ts, QStringLiteral("delTailSpaces"));
        const QString ext = QFileInfo(path).suffix();
        const QString logExt = app.globalString(QStringLiteral("diffLogExt"), QString());
        const int update = ts ? app.typeEnum(ts, QStringLiteral("diffLogUpdate"), 1) : 1;
        const bool rewrite = newlinesChanged && app.globalBool(QStringLiteral("updateNewlineInBuffer"), false);
        // The backup records the text as it is written, so it follows the
        // save-time rules.
        if (trim || rewrite) {
            if (rewrite)
                newlinesChanged = false;
            if (applySaveRules(*this, trim, rewrite))
                trailingBlanksRemoved = true;
            if (lineCount() > 0 && end > lineCount() + 1)
                end = lineCount() + 1;
        }
        if (backupAllowed && ext.compare(logExt, Qt::CaseInsensitive) != 0 &&
            (update == 1 || (update == 2 && !comment.isEmpty()))) {
            const QString logPath = app.diffLogPathOf(path);
            if (!logPath.isEmpty() && g_backupWriter)
                g_backupWriter(*this, logPath, first, end - 1, path, QDateTime::currentDateTime(), comment);
        }
    }

    const int code = effectiveSaveCode(*this);
    std::unique_ptr<ISaveFileWriter> writer = makeSaveFileWriter();
    if (!writer->open(path)) {
        lastSaveError = QStringLiteral("ファイルを書き込めませんでした: %1 (%2)").arg(path, writer->errorString());
        reopenHandle();
        return false;
    }
    QByteArray out;
    if (hasBom)
        out.append(bomBytes(code));
    qint64 unmappable = 0;
    bool ok = true;
    const qsizetype flushAt = 1 << 20;
    const int last = lineCount() > 0 ? end - 1 : 0;
    for (int line = first; ok && line <= last; ++line) {
        int len = 0;
        const QChar *t = getLineText(line, len);
        if (!t || len == 0)
            break;
        unmappable += encodeAppend(QStringView(t, len), code, out, sourceCharCode);
        if (out.size() >= flushAt) {
            ok = writer->write(out.constData(), out.size());
            out.clear();
        }
    }
    if (ok && !out.isEmpty())
        ok = writer->write(out.constData(), out.size());
    if (!ok) {
        lastSaveError = QStringLiteral("ファイルを書き込めませんでした: %1 (%2)").arg(path, writer->errorString());
        writer->cancel();
        reopenHandle();
        return false;
    }
    if (unmappable > 0) {
        const QString message = unmappableMessage(unmappable, code);
        bool go = false;
        if (options && options->confirmUnmappable)
            go = options->confirmUnmappable(unmappable, message);
        else if (options)
            go = options->allowUnmappable;
        if (!go) {
            if (!options || !options->confirmUnmappable)
                app.showMessage(message);
            lastSaveError = message;
            writer->cancel();
            reopenHandle();
            return false;
        }
    }
    if (!writer->commit()) {
        lastSaveError = QStringLiteral("ファイルを書き込めませんでした: %1 (%2)").arg(path, writer->errorString());
        reopenHandle();
        return false;
    }
    if (markSaved) {
        modified = false;
        undoMgr->markSavePoint();
        const QFileInfo info(path);
        if (info.exists()) {
            hasFileTime = true;
            fileTime = info.lastModified();
        }
    }
    reopenHandle();
    return true;
}

bool CEditEngine::saveWholeFile(const QString &path, bool markSaved, const QString &comment,
                                const SSaveOptions *options)
{
    // The range is taken after a background read has been merged.
    finishDelayedRead();
    return saveFile(1, lineCount() + 1, path, markSaved, comment, options);
}
