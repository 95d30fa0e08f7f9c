// Built-in key tables: the common table, the overlay of each mode and the
// UNIX vi overlays.
#include "settings/keymap.h"

namespace {

// Base layer of the default maps; overlays change it by identity, the whole fVirt byte plus the
// key. No two rows here share an identity, and each sets FVIRTKEY | FNOINVERT, so Ctrl+A is 0x01 |
// 0x02 | 0x08 = 0x0B with key 65. A row without FNOINVERT would be a different identity, and an
// overlay row for the same stroke would be appended beside it instead of replacing it. Row order
// counts when a command has several keys, since lookups by command take the first: 33134 yields
// Ctrl+H, not BackSpace, and 32876 yields Alt+F12, not F12.
const SKeyBinding kCommonTable[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 65, 32798},  // "Ctrl+A"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 67, 57634},  // "Ctrl+C"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 67, 33082},  // "Ctrl+Shift+C"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 68, 33070},  // "Ctrl+D"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 69, 32816},  // "Ctrl+E"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 70, 32797},  // "Ctrl+F"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 71, 32788},  // "Ctrl+G"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 72, 33134},  // "Ctrl+H"
    {FVIRTKEY | FNOINVERT | FALT, 0, 72, 33210},  // "Alt+H"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 73, 33109},  // "Ctrl+I"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 74, 33655},  // "Ctrl+J"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 75, 33388},  // "Ctrl+K"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 76, 32814},  // "Ctrl+L"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 76, 33425},  // "Alt+Ctrl+L"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 77, 32835},  // "Ctrl+M"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 77, 33065},  // "Alt+Ctrl+M"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 78, 57600},  // "Ctrl+N"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 79, 57601},  // "Ctrl+O"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 80, 57607},  // "Ctrl+P"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 82, 57644},  // "Ctrl+R"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 83, 57603},  // "Ctrl+S"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 83, 57604},  // "Ctrl+Shift+S"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 84, 33133},  // "Ctrl+T"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 86, 57637},  // "Ctrl+V"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 86, 33357},  // "Ctrl+Shift+V"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 87, 57602},  // "Ctrl+W"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 87, 32808},  // "Ctrl+Shift+W"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 88, 57635},  // "Ctrl+X"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 88, 33081},  // "Ctrl+Shift+X"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 89, 33135},  // "Ctrl+Y"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 90, 57643},  // "Ctrl+Z"
    {FVIRTKEY | FNOINVERT, 0, 112, 33308},  // "F1"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 112, 32862},  // "Ctrl+F1"
    {FVIRTKEY | FNOINVERT, 0, 113, 32895},  // "F2"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 113, 32894},  // "Ctrl+F2"
    {FVIRTKEY | FNOINVERT | FALT, 0, 113, 33318},  // "Alt+F2"
    {FVIRTKEY | FNOINVERT, 0, 114, 32803},  // "F3"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 114, 32801},  // "Ctrl+F3"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 114, 32804},  // "Shift+F3"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 114, 32802},  // "Ctrl+Shift+F3"
    {FVIRTKEY | FNOINVERT | FALT, 0, 114, 33064},  // "Alt+F3"
    {FVIRTKEY | FNOINVERT, 0, 115, 1005},  // "F4"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 115, 32860},  // "Shift+F4"
    {FVIRTKEY | FNOINVERT | FALT, 0, 115, 57665},  // "Alt+F4"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 115, 33249},  // "Ctrl+F4"
    {FVIRTKEY | FNOINVERT, 0, 116, 33063},  // "F5"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 116, 32819},  // "Shift+F5"
    {FVIRTKEY | FNOINVERT | FALT, 0, 116, 33382},  // "Alt+F5"
    {FVIRTKEY | FNOINVERT, 0, 117, 57680},  // "F6"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 117, 57681},  // "Shift+F6"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 117, 33253},  // "Ctrl+F6"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 117, 33254},  // "Ctrl+Shift+F6"
    {FVIRTKEY | FNOINVERT, 0, 118, 32830},  // "F7"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 118, 32861},  // "Shift+F7"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 118, 33654},  // "Ctrl+F7"
    {FVIRTKEY | FNOINVERT | FALT, 0, 118, 33240},  // "Alt+F7"
    {FVIRTKEY | FNOINVERT, 0, 119, 33047},  // "F8"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 119, 33151},  // "Ctrl+F8"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 119, 33246},  // "Shift+F8"
    {FVIRTKEY | FNOINVERT | FALT, 0, 119, 33052},  // "Alt+F8"
    {FVIRTKEY | FNOINVERT | FSHIFT | FALT, 0, 119, 33213},  // "Alt+Shift+F8"
    {FVIRTKEY | FNOINVERT, 0, 120, 32824},  // "F9"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 120, 32897},  // "Shift+F9"
    {FVIRTKEY | FNOINVERT, 0, 121, 33178},  // "F10"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 121, 33182},  // "Ctrl+F10"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 121, 33180},  // "Shift+F10"
    {FVIRTKEY | FNOINVERT, 0, 122, 33179},  // "F11"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 122, 33181},  // "Shift+F11"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 122, 33172},  // "Ctrl+F11"
    {FVIRTKEY | FNOINVERT | FALT, 0, 123, 32876},  // "Alt+F12"
    {FVIRTKEY | FNOINVERT, 0, 123, 32876},  // "F12"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 123, 32877},  // "Shift+F12"
    {FVIRTKEY | FNOINVERT | FSHIFT | FALT, 0, 123, 32877},  // "Alt+Shift+F12"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 123, 32857},  // "Ctrl+F12"
    {FVIRTKEY | FNOINVERT | FALT, 0, 49, 32941},  // "Alt+1"
    {FVIRTKEY | FNOINVERT | FALT, 0, 50, 32942},  // "Alt+2"
    {FVIRTKEY | FNOINVERT | FALT, 0, 51, 32943},  // "Alt+3"
    {FVIRTKEY | FNOINVERT | FALT, 0, 52, 32944},  // "Alt+4"
    {FVIRTKEY | FNOINVERT | FALT, 0, 53, 32945},  // "Alt+5"
    {FVIRTKEY | FNOINVERT | FALT, 0, 54, 32946},  // "Alt+6"
    {FVIRTKEY | FNOINVERT | FALT, 0, 55, 32947},  // "Alt+7"
    {FVIRTKEY | FNOINVERT | FALT, 0, 56, 32948},  // "Alt+8"
    {FVIRTKEY | FNOINVERT | FALT, 0, 57, 32949},  // "Alt+9"
    {FVIRTKEY | FNOINVERT | FALT, 0, 48, 32950},  // "Alt+0"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 49, 33187},  // "Ctrl+1"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 50, 33188},  // "Ctrl+2"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 51, 33189},  // "Ctrl+3"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 52, 33190},  // "Ctrl+4"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 53, 33191},  // "Ctrl+5"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 54, 33192},  // "Ctrl+6"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 55, 33193},  // "Ctrl+7"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 56, 33194},  // "Ctrl+8"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 57, 33195},  // "Ctrl+9"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 48, 33196},  // "Ctrl+0"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 49, 33197},  // "Alt+Ctrl+1"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 50, 33198},  // "Alt+Ctrl+2"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 51, 33199},  // "Alt+Ctrl+3"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 52, 33200},  // "Alt+Ctrl+4"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 53, 33201},  // "Alt+Ctrl+5"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 54, 33202},  // "Alt+Ctrl+6"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 55, 33203},  // "Alt+Ctrl+7"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 56, 33204},  // "Alt+Ctrl+8"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 57, 33205},  // "Alt+Ctrl+9"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 48, 33206},  // "Alt+Ctrl+0"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 32, 33387},  // "Ctrl+Space"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 9, 33309},  // "Ctrl+Tab"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 9, 33310},  // "Ctrl+Shift+Tab"
    {FVIRTKEY | FNOINVERT, 0, 8, 33134},  // "BackSpace"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 8, 32790},  // "Ctrl+BackSpace"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 8, 33094},  // "Shift+BackSpace"
    {FVIRTKEY | FNOINVERT | FALT, 0, 8, 57643},  // "Alt+BackSpace"
    {FVIRTKEY | FNOINVERT, 0, 46, 32776},  // "Delete"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 46, 32789},  // "Ctrl+Delete"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 46, 32866},  // "Shift+Delete"
    {FVIRTKEY | FNOINVERT | FALT, 0, 46, 32875},  // "Alt+Delete"
    {FVIRTKEY | FNOINVERT, 0, 27, 33144},  // "Escape"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 27, 33145},  // "Shift+Escape"
    {FVIRTKEY | FNOINVERT, 0, 45, 33067},  // "Insert"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 45, 57634},  // "Ctrl+Insert"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 45, 57637},  // "Shift+Insert"
    {FVIRTKEY | FNOINVERT | FALT, 0, 45, 32874},  // "Alt+Insert"
    {FVIRTKEY | FNOINVERT, 0, 13, 33146},  // "Return"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 13, 32932},  // "Shift+Return"
    {FVIRTKEY | FNOINVERT | FALT, 0, 13, 33131},  // "Alt+Return"
    {FVIRTKEY | FNOINVERT, 0, 37, 32773},  // "Left"
    {FVIRTKEY | FNOINVERT | FALT, 0, 37, 33214},  // "Alt+Left"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 37, 32794},  // "Shift+Left"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 37, 33142},  // "Ctrl+Left"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 37, 33143},  // "Ctrl+Shift+Left"
    {FVIRTKEY | FNOINVERT, 0, 39, 32772},  // "Right"
    {FVIRTKEY | FNOINVERT | FALT, 0, 39, 33215},  // "Alt+Right"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 39, 32793},  // "Shift+Right"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 39, 33140},  // "Ctrl+Right"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 39, 33141},  // "Ctrl+Shift+Right"
    {FVIRTKEY | FNOINVERT, 0, 38, 32774},  // "Up"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 38, 32796},  // "Shift+Up"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 38, 33138},  // "Ctrl+Up"
    {FVIRTKEY | FNOINVERT | FALT, 0, 38, 33026},  // "Alt+Up"
    {FVIRTKEY | FNOINVERT, 0, 40, 32775},  // "Down"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 40, 32795},  // "Shift+Down"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 40, 33139},  // "Ctrl+Down"
    {FVIRTKEY | FNOINVERT | FALT, 0, 40, 33025},  // "Alt+Down"
    {FVIRTKEY | FNOINVERT, 0, 36, 32777},  // "Home"
    {FVIRTKEY | FNOINVERT | FALT, 0, 36, 33230},  // "Alt+Home"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 36, 32779},  // "Ctrl+Home"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 36, 32791},  // "Shift+Home"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 36, 32998},  // "Ctrl+Shift+Home"
    {FVIRTKEY | FNOINVERT, 0, 35, 32778},  // "End"
    {FVIRTKEY | FNOINVERT | FALT, 0, 35, 33231},  // "Alt+End"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 35, 32780},  // "Ctrl+End"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 35, 32792},  // "Shift+End"
    {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 0, 35, 32997},  // "Ctrl+Shift+End"
    {FVIRTKEY | FNOINVERT, 0, 34, 32782},  // "PageDown"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 34, 33034},  // "Shift+PageDown"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 34, 32881},  // "Ctrl+PageDown"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 34, 32874},  // "Alt+Ctrl+PageDown"
    {FVIRTKEY | FNOINVERT | FALT, 0, 34, 33423},  // "Alt+PageDown"
    {FVIRTKEY | FNOINVERT, 0, 33, 32781},  // "PageUp"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 33, 33035},  // "Shift+PageUp"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 33, 32882},  // "Ctrl+PageUp"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 33, 32875},  // "Alt+Ctrl+PageUp"
    {FVIRTKEY | FNOINVERT | FALT, 0, 33, 33422},  // "Alt+PageUp"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 188, 33657},  // "Ctrl+,"
    {FVIRTKEY | FNOINVERT | FALT, 0, 188, 33147},  // "Alt+,"
    {FVIRTKEY | FNOINVERT | FALT, 0, 190, 33148},  // "Alt+."
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 191, 33236},  // "Ctrl+/"
    {FVIRTKEY | FNOINVERT | FALT, 0, 191, 33640},  // "Alt+/"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 221, 33150},  // "Ctrl+]"
    {FVIRTKEY | FNOINVERT | FALT, 0, 221, 32850},  // "Alt+]"
    {FVIRTKEY | FNOINVERT | FCONTROL | FALT, 0, 221, 33417},  // "Alt+Ctrl+]"
    {FVIRTKEY | FNOINVERT | FSHIFT | FALT, 0, 221, 33404},  // "Alt+Shift+]"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 219, 33144},  // "Ctrl+["
    {FVIRTKEY | FNOINVERT | FALT, 0, 219, 32854},  // "Alt+["
    {FVIRTKEY | FNOINVERT | FALT, 0, 220, 32852},  // "Alt+\"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 220, 33149},  // "Ctrl+\"
    {FVIRTKEY | FNOINVERT | FALT, 0, 222, 32853},  // "Alt+^"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 222, 32831},  // "Ctrl+^"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 187, 32996},  // "Ctrl+;"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 190, 33211},  // "Ctrl+."
    {0, 0, 0, 0},
};

// Each of these eight strokes is already in the common table, so the overlay swaps commands in
// place and the map keeps its length. Ctrl+Left, for example, goes from 33142 to 33152 and
// Shift+Left from 32794 to 33156. The replaced commands have no other key in the common table, so
// in this map a lookup of 33142 by command finds nothing. Plain arrows are not listed and keep
// their common commands, such as 32773 for Left.
const SKeyBinding kInsertKeisenOverlay[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 37, 33152},  // "Ctrl+Left"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 37, 33156},  // "Shift+Left"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 39, 33153},  // "Ctrl+Right"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 39, 33157},  // "Shift+Right"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 38, 33154},  // "Ctrl+Up"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 38, 33158},  // "Shift+Up"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 40, 33155},  // "Ctrl+Down"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 40, 33159},  // "Shift+Down"
    {0, 0, 0, 0},
};

// Five rows replace common bindings; Ctrl+B and Ctrl+U have none there and are appended at the
// end. That decides which key is reported first for a command with two keys. Ctrl+F takes over
// 32782 in its early position, ahead of PageDown, so 32782 is reported as Ctrl+F. Ctrl+B lands
// after PageUp, so 32781 is still reported as PageUp. Commands that lose their only key here, such
// as 32797 from Ctrl+F, become unreachable by key in this map.
const SKeyBinding kVicmdOverlay[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 66, 32781},  // "Ctrl+B"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 68, 33137},  // "Ctrl+D"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 69, 33139},  // "Ctrl+E"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 70, 32782},  // "Ctrl+F"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 71, 33173},  // "Ctrl+G"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 85, 33136},  // "Ctrl+U"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 89, 33138},  // "Ctrl+Y"
    {0, 0, 0, 0},
};

// Holds the seven rows of kVicmdOverlay followed by the eight of kInsertKeisenOverlay, written out
// because defaultKeyOverlay hands back a single table per map. A change to either of those tables
// has to be repeated here to keep the modes alike. The two groups share no identity, so their
// relative order does not affect which command a key gets. Their sum does differ from the plain vi
// map in one respect: Ctrl+Down becomes 33155, which leaves Ctrl+E as the only key for 33139.
const SKeyBinding kVicmdKeisenOverlay[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 66, 32781},  // "Ctrl+B"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 68, 33137},  // "Ctrl+D"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 69, 33139},  // "Ctrl+E"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 70, 32782},  // "Ctrl+F"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 71, 33173},  // "Ctrl+G"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 85, 33136},  // "Ctrl+U"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 89, 33138},  // "Ctrl+Y"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 37, 33152},  // "Ctrl+Left"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 37, 33156},  // "Shift+Left"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 39, 33153},  // "Ctrl+Right"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 39, 33157},  // "Shift+Right"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 38, 33154},  // "Ctrl+Up"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 38, 33158},  // "Shift+Up"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 40, 33155},  // "Ctrl+Down"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 40, 33159},  // "Shift+Down"
    {0, 0, 0, 0},
};

// All twelve strokes exist in the common table, so every row replaces and none is appended.
// Matching is by exact modifiers: Home changes from 32777 to 33162, while Shift+Home is not listed
// and stays 32791. Ctrl+V and Shift+Insert both carry 57637 in the common table and are separate
// identities, so both need a row to reach 33168; dropping one would leave that stroke on 57637.
const SKeyBinding kExOverlay[] = {
    {FVIRTKEY | FNOINVERT, 0, 36, 33162},  // "Home"
    {FVIRTKEY | FNOINVERT, 0, 35, 33163},  // "End"
    {FVIRTKEY | FNOINVERT, 0, 37, 33160},  // "Left"
    {FVIRTKEY | FNOINVERT, 0, 39, 33161},  // "Right"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 37, 33229},  // "Ctrl+Left"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 39, 33228},  // "Ctrl+Right"
    {FVIRTKEY | FNOINVERT, 0, 38, 33164},  // "Up"
    {FVIRTKEY | FNOINVERT, 0, 40, 33165},  // "Down"
    {FVIRTKEY | FNOINVERT, 0, 8, 33166},  // "BackSpace"
    {FVIRTKEY | FNOINVERT, 0, 46, 33167},  // "Delete"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 86, 33168},  // "Ctrl+V"
    {FVIRTKEY | FNOINVERT | FSHIFT, 0, 45, 33168},  // "Shift+Insert"
    {0, 0, 0, 0},
};

// Applied last, on top of the common table and the mode overlay. The Ctrl+T and Ctrl+V rows belong
// together: Ctrl+T gives up 33133 for 33148, and Ctrl+V takes 33133 in place of 57637. Without the
// Ctrl+V row no key would be left for 33133, and without the Ctrl+T row two keys would run it.
// Command 57637 stays reachable through Shift+Insert, and 33147 and 33148 keep their common keys
// Alt+, and Alt+. as second bindings.
const SKeyBinding kUnixViInsertOverlay[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 68, 33147},  // "Ctrl+D"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 84, 33148},  // "Ctrl+T"
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 86, 33133},  // "Ctrl+V"
    {0, 0, 0, 0},
};

// Relies on being laid over kExOverlay, not under it: Ctrl+V goes from 57637 to 33168 and then to
// 33133. In the opposite order kExOverlay would put 33168 back. Shift+Insert is untouched and
// still gives 33168, and Ctrl+T keeps its common 33133, so that command has two keys in this map.
const SKeyBinding kUnixViExOverlay[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 0, 86, 33133},  // "Ctrl+V"
    {0, 0, 0, 0},
};

} // namespace

// The pointer carries no length, so a reader has to stop at the closing row with command 0. That
// row must stay last: without it a walk would run past the array, and a 0 command further up would
// cut off the rows below it. The table is static and constant, so the pointer stays valid for the
// whole run and needs no freeing. Key codes 48 to 57 and 65 to 90 equal the ASCII digits and
// capitals; the captions of punctuation codes follow the Japanese keyboard, where 222 is "^" and
// 187 is ";".
const SKeyBinding* commonDefaultKeyTable() { return kCommonTable; }

// Picks the one table that turns the common bindings into those of the given mode. The result is a
// difference, not a full map, so it is meaningful only when laid over commonDefaultKeyTable().
// Null means no overlay and is not an empty table: code that walks rows up to command 0 must test
// the pointer first.
const SKeyBinding* defaultKeyOverlay(int mapIndex)
{
    switch (mapIndex) {
    case KeyMapInsertKeisen: return kInsertKeisenOverlay;
    case KeyMapVicmd: return kVicmdOverlay;
    // A combined table is returned here because only one pointer fits the result; the ruled-line
    // rows are not added by a second call.
    case KeyMapVicmdKeisen: return kVicmdKeisenOverlay;
    case KeyMapEx: return kExOverlay;
    // Takes KeyMapInsert, whose defaults are the common table as it stands, and also any index
    // outside the enum, such as -1 or KeyMapCount. A caller cannot tell a bad index from "no
    // overlay" by the null.
    default: return nullptr;
    }
}

// Supplies the optional third layer, for callers that want the UNIX vi layout. It must go on after
// the overlay of defaultKeyOverlay, since for the command line both tables bind Ctrl+V and the
// later one wins. As there, null stands for no table and has to be tested before reading rows.
const SKeyBinding* unixViKeyOverlay(int mapIndex)
{
    switch (mapIndex) {
    case KeyMapInsert:
    // One table serves both insert maps because its Ctrl+D, Ctrl+T and Ctrl+V do not occur among
    // the arrow strokes of kInsertKeisenOverlay, so the ruled-line bindings survive.
    case KeyMapInsertKeisen: return kUnixViInsertOverlay;
    case KeyMapEx: return kUnixViExOverlay;
    // Both vi command maps end here, so the layout choice leaves them alone: Ctrl+D, for instance,
    // stays 33137 from their mode overlay. An index outside the enum gives null as well.
    default: return nullptr;
    }
}
