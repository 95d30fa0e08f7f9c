#pragma once
// Argument helpers shared by the ex commands that reach the application.

#include <QString>

class CViEngine;
class IViHost;
class IExApplication;

// Expands the application's command placeholders in a file argument typed
// for a view; false with the reason in the engine's message.
bool exExpandFileArgument(CViEngine &vi, IViHost *view, QString &text);
// A path made absolute against the application's current directory.
QString exAbsolutePath(IExApplication &app, const QString &path);

// "first rest": the first word runs to the first space, then spaces are
// skipped and the rest is the second part (an argument that begins with a
// space has an empty first word). False when there is no space.
bool exSplitFirstWord(const QString &arg, QString &first, QString &rest);

// The arguments of :grep: pattern, directory and extension list. A quoted
// pattern or directory may hold spaces (\" stands for a quote); after a
// quoted directory no extension list is read.
struct SExGrepArgs {
    QString pattern;
    QString directory;
    QString extensions;
};
SExGrepArgs exSplitGrepArguments(const QString &arg);
