#pragma once
// Link recognition in a line of text: URLs, wiki links and shell links. Used
// by the display tokenizer, the view's double-click and completion.

#include <QString>

// Membership in the URL character set (ASCII ! # $ % & ' ( ) * + , - . /
// 0-9 : ; = ? @ A-Z _ a-z | ~).
bool isUrlChar(char16_t c);
// Membership in the wiki/shell link character set (for characters up to
// U+00FF; characters above are accepted by the link matchers).
bool isLinkChar(char16_t c);

// A URL ("http://", "https://", "ftp://", "mailto:" or "file://") at pos;
// length of the URL (trailing '-' dropped). False when none.
bool matchUrlAt(const char16_t *pos, const char16_t *lineEnd, int &length);

// A wiki link ("[[name#anchor]]" with the configured tags) at pos: length
// including the tags, the name before the first '#' and the anchor after it.
bool matchWikiLinkAt(const char16_t *pos, const char16_t *lineEnd, int &length, QString &name, QString &anchor);
// A shell link ("{{…}}" with the configured tags) at pos; same outputs.
bool matchShellLinkAt(const char16_t *pos, const char16_t *lineEnd, int &length, QString &name, QString &anchor);
// The same without the name and anchor (for the tokenizer).
bool matchWikiLinkAt(const char16_t *pos, const char16_t *lineEnd, int &length);
bool matchShellLinkAt(const char16_t *pos, const char16_t *lineEnd, int &length);

// The first character of the opening tag in force of wiki links (or of shell
// links): no such link starts at any other character, so a scan may pass
// over those without running the matcher.
char16_t linkTagFirstCharacter(bool shell);

// Matching between explicit tags.
bool matchTaggedLinkAt(const char16_t *pos, const char16_t *lineEnd, const QString &open, const QString &close,
                       int &length, QString *name, QString *anchor);

// The link that covers offset in the line: from offset back to the line's
// start, the nearest start of a URL (kind 2, text the URL), else of a wiki
// link (1) or a shell link (3) (text the name, second the anchor) whose
// extent covers offset; 0 when none does.
int findLinkAt(const QString &line, int offset, QString &text, QString &second);
