#pragma once
// The two change signals of an engine as types, and how a listener that
// holds an engine without seeing its definition reaches them to connect.

#include "engine/textchange.h"

#include "engine/changesignal.h"

class CEditEngine;

// A change that stays within one line, made through the change API
// (position, units removed, units inserted), as it happens.
using EngineTextChangedSignal = CChangeSignal<const STextPos &, int, int>;
// Every change of the text, whatever made it, once per operation.
using EngineChangeSignal = CChangeSignal<const STextChange &>;
// An operation is about to change the text: told once as its outermost
// change scope opens, before any line changes, so that a listener can still
// read the text as it stands.
using EngineChangeStartingSignal = CChangeSignal<>;

// The engine's change signal and its single-line signal
// (CEditEngine::changeSignal(), textChangedSignal(); engine/editengine.cpp).
EngineChangeSignal &engineChangeSignal(CEditEngine &engine);
EngineTextChangedSignal &engineTextChangedSignal(CEditEngine &engine);
