#pragma once
// The program-wide search pattern: the find commands, the vi searches, n
// and N and the match highlight share it for the life of the program. Its
// users work on it as a CSearchPattern, so the class comes with it.

#include "search/searchpattern.h"

CSearchPattern &programSearchPattern();
