#pragma once
// Per-line colouring states, heading levels and preprocessor states of a
// text engine, computed with the display tokenizer under the engine's type
// settings and kept lazily in the engine's line flags and directive list.
//
// The colouring state of a line is the tokenizer's line-to-line state at
// its start (0x100: not computed); its sub-state is the open block-comment
// rule. After every change of the text (typing, multi-line edits, undo and
// redo alike) updateColorStatesFrom(first changed line) repairs them, asked
// by the engine's change event once keepColorStatesCurrent() is connected;
// the painter asks computeColorStatesUpTo(first visible line) before drawing.
//
// Inactive #if regions are evaluated with the preprocessor symbols set by
// setIfdefDefines() (none by default).

#include "settings/ppeval.h"

#include <cstddef>

class CEditEngine;
class CTypeSettings;
class CDisplayTokenizer;

// Forward repair limit after an edit and backward search limit for a known state.
constexpr int kColorRepairLimit = 200;
constexpr int kColorSearchBackLimit = 10000;

// Whether colouring states are kept at all for the type: it colours
// inactive #if regions or has a block-comment rule.
bool colorStatesKept(const CTypeSettings *ts);

// Every line's state to 0x100 (kept) or 0 (not kept).
void resetColorStates(CEditEngine &engine);
// Makes the states valid from the nearest known state up to the line.
void computeColorStatesUpTo(CEditEngine &engine, int line);
// After an edit at the line, recomputes the following lines until their
// stored states agree again (state and, inside a block comment, rule). True
// when it stopped early, reached the end or nothing is kept; false without
// type settings or when it gave up after the repair limit (the later lines
// are then marked not computed).
bool updateColorStatesFrom(CEditEngine &engine, int line);

// Keeps the engine's colouring states current from its change event: a
// load resets them, every other change repairs them from its first line.
// Connected once per engine; later calls do nothing.
void keepColorStatesCurrent(CEditEngine &engine);

// The preprocessor symbols the engine's inactive regions are evaluated with
// (a project's map, not owned; null: none), kept with the engine.
void setIfdefDefines(CEditEngine &engine, const CMapStringToDefInfo *defines);
const CMapStringToDefInfo *ifdefDefines(const CEditEngine &engine);

// Drops what the colouring pass remembers of an engine (its directive
// lines); the document calls it before the engine is destroyed.
void forgetColorStates(const CEditEngine &engine);

// Clears bits (0-9) of the line's stored state.
void clearLineColorStateBits(CEditEngine &engine, int line, int bits);

// Outline heading level of a line: 0 outside the text, 30 not a heading,
// else the matching rule's level; cached in the line's flags.
int getLineHeadingLevel(CEditEngine &engine, int line, bool skipRegexRules = false);

// The preprocessor state at the start of the line (0 for line 1 or less or
// when the type does not colour inactive regions). Walks the directive list
// and stores each directive's state word in its entry.
int getIfdefState(CEditEngine &engine, int line);
// The same with the levels beyond the word's eight.
SIfdefState getIfdefStateFull(CEditEngine &engine, int line);
// Walk forms for bracket matching: the position reached in the directive
// list and the state there; the second continues such a walk to a later line.
struct SIfdefWalk {
    std::size_t index = 0;
    SIfdefState state;
};
SIfdefWalk getIfdefStateWalk(CEditEngine &engine, int line);
void continueIfdefStateWalk(CEditEngine &engine, SIfdefWalk &walk, int line);

// Sets a tokenizer up for drawing the line from its start: colouring state,
// block-comment rule, preprocessor state and the engine's define map (the
// states up to the line are computed first).
void prepareTokenizerForLine(CEditEngine &engine, CDisplayTokenizer &tokenizer, int line);
