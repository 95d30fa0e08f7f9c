/*
 * Finds a program update, downloads and verifies it, then hands it to a separate updater. The
 * release check and a build the user types both end in autoUpdate, which checks the candidate, the
 * download base and the digest's form before it transfers any archive data. The archive goes into
 * the program folder and is hashed from there, and only a match reaches launchUpdater. The exit
 * request comes last, once the updater runs. No state is kept between calls: settings arrive in
 * SUpdateEnvironment, and dialogs go through IUpdateHost.
 */
#include "online/autoupdate.h"

#include "online/webexchange.h"
#include "updater/updatearchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const char16_t *const kMsgServerUnreachable = u"サーバにアクセスできませんでした。";
const char16_t *const kMsgDownloadFailed = u"指定ビルドのDLに失敗しました。orz";
const char16_t *const kMsgUpdaterNotStarted = u"更新プログラムの起動に失敗しました。orz";
const char16_t *const kMsgNoDigest = u"更新アーカイブのチェックサムが得られないため、自動更新を中止しました。";
const char16_t *const kMsgDigestMismatch =
    u"ダウンロードした更新アーカイブのチェックサムが一致しないため、自動更新を中止しました。";
const char16_t *const kMsgUntrustedBase = u"更新アーカイブは https のサーバからのみダウンロードできます。";
const char16_t *const kMsgBadBuild = u"ビルド番号 '%1' は正しくありません（16進数 8 桁以内）。";
const char16_t *const kMsgFolderNotWritable = u"プログラムフォルダ (%1) に書き込めないため、自動更新できません。";

namespace {

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

}  // namespace

// Automatic runs hide an unreachable server, a transport error and a "not newer" result, while a
// manual run reports them. A status other than 200, or a reply without a build or date, ends
// quietly in both modes.
void checkForNewBuild(CWebExchange &web, IUpdateHost &host, const SUpdateEnvironment &env, bool automatic)
{
    if (!web.isServerReachable(QStringLiteral("/"))) {
        if (!automatic)
            host.showMessage(text(kMsgServerUnreachable));
        return;
    }
    const QString digits = versionBuildDigits(env.versionText);
    const SWebReply reply = web.get(releaseQueryPath(digits, env.checkReleaseFreq, automatic));
    if (reply.transportError) {
        if (!automatic)
            host.showMessage(reply.errorText);
        return;
    }
    if (reply.status != 200)
        return;
    const SReleaseInfo info = parseReleaseReply(replyLines(reply.body));
    if (info.build.isEmpty() || info.date.isEmpty())
        return;
    const QString candidate = candidateBuild(info.build);
    const int32_t value = buildValue(candidate);
    if (value > buildValue(digits)) {
        if (!isValidCandidate(candidate))
            return;  // not a build this program can name
        // The "-" stands for a digest the reply did not give. An empty string would make
        // autoUpdate fetch the ".sha256" file instead; "-" fails its digest test and stops the
        // update.
        if (host.askAutoUpdate(displayVersion(candidate)))
            autoUpdate(web, host, env, candidate, info.sha256.isEmpty() ? QStringLiteral("-") : info.sha256);
        return;
    }
    if (!automatic)
        host.showMessage(notNewerMessage(info, value));
}

void upgradeToBuild(CWebExchange &web, IUpdateHost &host, const SUpdateEnvironment &env)
{
    QString entry = versionFirstWord(env.versionText);
    if (!host.askBuild(entry) || entry == env.versionText)
        return;
    // Only dots are dropped, so "4.02.001" becomes "402001"; other stray characters are left for
    // isValidCandidate to reject.
    autoUpdate(web, host, env, entry.remove(u'.'), QString(), true);
}

EDownloadResult downloadUpdateArchive(CWebExchange &web, const QString &dir, const QString &name, qint64 maxBytes)
{
    const QString path = dir + u'/' + name;
    // NewOnly refuses an existing path, so an earlier archive of the same name has to go first.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QFileInfo(dir).isWritable() ? EDownloadResult::Failed : EDownloadResult::FolderNotWritable;
    QByteArray head;  // the first bytes, held until "<br" can be ruled out
    bool refused = false, written = false;
    qint64 total = 0;
    const SWebReply reply = web.download(QStringLiteral("/dist4/") + name, [&](const QByteArray &chunk) {
        total += chunk.size();
        if (total > maxBytes) {
            refused = true;
            return false;
        }
        QByteArray data = chunk;
        // Chunks can be as small as one byte: "<" is held, then "br>" makes "<br>", which is
        // refused before anything reaches the file. Once three bytes rule the mark out, head is
        // written whole, this chunk included.
        if (!written) {
            head += chunk;
            if (head.size() < 3)
                return true;
            if (head.startsWith("<br")) {
                refused = true;
                return false;
            }
            data = head;
        }
        written = true;
        if (file.write(data) != data.size()) {
            refused = true;
            return false;
        }
        return true;
    });
    // A body of one or two bytes is still held when the transfer ends, so it is written here.
    if (!refused && !written && !head.isEmpty() && !head.startsWith("<br"))
        written = file.write(head) == head.size();
    // The flush brings out a late write error, such as a full disk. A negative contentLength skips
    // the size comparison.
    const bool ok = !refused && written && !reply.transportError && reply.status == 200 && file.flush()
                    && (reply.contentLength < 0 || reply.contentLength == total);
    file.close();
    if (!ok) {
        QFile::remove(path);
        return EDownloadResult::Failed;
    }
    return EDownloadResult::Written;
}

void autoUpdate(CWebExchange &web, IUpdateHost &host, const SUpdateEnvironment &env, const QString &candidate,
                const QString &sha256, bool chosenBuild)
{
    if (!isValidCandidate(candidate)) {
        host.showMessage(text(kMsgBadBuild).arg(candidate));
        return;
    }
    if (!isTrustedDownloadBase(web.base())) {
        host.showMessage(text(kMsgUntrustedBase));
        return;
    }
    const QString name = updateArchiveName(candidate);
    QString digest = sha256;
    if (digest.isEmpty()) {
        const SWebReply r = web.get(QStringLiteral("/dist4/") + name + QStringLiteral(".sha256"));
        if (r.status == 200)
            digest = parseDigestFile(r.body);
    }
    if (!isSha256Text(digest)) {
        host.showMessage(text(kMsgNoDigest));
        return;
    }
    const QString path = env.programDir + u'/' + name;
    switch (downloadUpdateArchive(web, env.programDir, name, env.maxArchiveBytes)) {
    case EDownloadResult::FolderNotWritable:
        host.showMessage(text(kMsgFolderNotWritable).arg(QDir::toNativeSeparators(env.programDir)));
        return;
    case EDownloadResult::Failed:
        host.showMessage(text(kMsgDownloadFailed));
        // Needed when the archive could not be opened, since downloadUpdateArchive then returns
        // before its own cleanup.
        QFile::remove(path);
        return;
    case EDownloadResult::Written:
        break;
    }
    // Hashing the file rather than the received chunks also catches damage done while writing.
    if (fileSha256(path) != digest.toLower()) {
        QFile::remove(path);
        host.showMessage(text(kMsgDigestMismatch));
        return;
    }
    if (!host.launchUpdater(path, digest.toLower(), chosenBuild)) {
        host.showMessage(text(kMsgUpdaterNotStarted));
        return;
    }
    host.exitForUpdate();
}
