#pragma once
// The global settings the outline, completion and tag jump code reads, by
// meaning, read live at each call. The ones taking values read those (null:
// none, each then gives the fallback noted); the others read the
// process-wide settings (fallback likewise before they exist).

#include <QString>

#include <cstdint>

class CGlobalValues;
struct STagJumpSettings;

bool bulletsAscendingOf(const CGlobalValues *values);   // blsGenAscent; false
QString includePathOf(const CGlobalValues *values);     // empty
bool openWebByZunoOf(const CGlobalValues *values);      // false
bool tagsJumpListOf(const CGlobalValues *values);       // tagsJumpListDef; false
int memberAccessWarningOf(const CGlobalValues *values);  // warnMemAcOp; 0
bool commaDigitsOf(const CGlobalValues *values);        // scripyAllowCommaDigit; false
// The tag jump's patterns and folders; s is left as it is without values.
void fillTagJumpSettings(const CGlobalValues *values, STagJumpSettings &s);

bool cppLongScopeSetting();        // cppForLongScope; false
bool outlineDoubleClickStays();    // olDblclkToView; false
bool outlineOpensDirView();        // autoOpenDirView; false
bool outlineIgnoreCaseFor(const QString &pattern);  // false
int outlineWrapScan();             // wrapScan2; 0
uint32_t outlineMarkColor();       // 0xff0000
// The outline's text and background colours (COLORREF); false without
// settings.
bool outlineColors(uint32_t &text, uint32_t &background);
