// The sound player of the unit-test command, in a module of its own: the
// media library it needs (and the sound server's and codecs' libraries
// behind it) cost the program's start about five milliseconds of loading and
// binding when the program linked them. The program loads this module the
// first time a sound plays.
#include <QObject>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

// Plays the wave file `path` (absolute) on `player`, made as a child of
// `parent` when null; returns the player.
extern "C" Q_DECL_EXPORT QObject *znPlayWave(QObject *parent, QObject *player, const QString &path)
{
    auto *sound = qobject_cast<QSoundEffect *>(player);
    if (!sound)
        sound = new QSoundEffect(parent);
    sound->stop();
    sound->setSource(QUrl::fromLocalFile(path));
    sound->play();
    return sound;
}
