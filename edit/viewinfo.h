#pragma once
// Information commands of the text view: they compute something from the
// text and report it (status bar, clipboard, output) without changing it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class IViHost;
class CViewCore;

// The number written in a text range: its digits, ',' between digits
// skipped, one '.' as the decimal point, a '-' directly before the first
// digit; it ends at the first other character after a digit. True when a
// digit was read.
bool parseNumberText(const QChar *first, const QChar *last, double &value);

enum class EBoxNumbers { Sum, Average, Deviation };
// The population standard deviation of the values, computed from their
// mean (never below 0, even when all values are equal).
double populationDeviation(const std::vector<double> &values);
// Sum, average or deviation of the numbers in the box selection: the
// result ("%g") goes to the clipboard and, with its label, to the status
// bar. False without a box or without a number.
bool boxNumbers(IViHost *host, CViewCore *core, EBoxNumbers kind);

// Lines, length and characters without CR and LF of the stream selection,
// to the status bar and the clipboard.
bool showSelectionStatistics(IViHost *host, CViewCore *core);

// The hex dump of bytes in a character code (1-6): rows of 16 bytes with
// their offsets and the characters they hold.
QString charCodeDumpText(const QByteArray &bytes, int code);
// The selected text encoded in the document's code, dumped to the output.
bool dumpSelectionCharCodes(IViHost *host, CViewCore *core);

// The per-line latest update listing: for lines first..last (from 1, at
// most the number of labels) the label, "%7d: " with the line number and
// the line's text (with its newline), then "\r\n".
QString lineRevisionsText(const QStringList &labels, const QStringList &lines, int first, int last);
// Reads the generation-backup log at logPath and writes the listing of the
// stream selection's lines (every line without one) to the output; a log
// that cannot be read gives "差分バックアップファイルが存在しません。".
bool showLineRevisions(IViHost *host, CViewCore *core, const QString &logPath);

// "（%d 行が折り畳まれています）" in the status bar when the caret's line
// heads a fold.
void showFoldedLinesStatus(IViHost *host, CViewCore *core);
