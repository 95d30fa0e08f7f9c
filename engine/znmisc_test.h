#pragma once
// The znmisc built-in suite checks the prefix tests, path equality, full
// paths, word lists to regular expressions and path shortening here, and
// takes the romaji cases from the search library, which registers them as
// an extension so that the engine does not depend on it. Extensions run
// inside the same test case at their step (6: romaji to katakana, after the
// full paths).

class CTestCase;

using ZnMiscExtensionProc = void (*)(CTestCase &tc);

enum class ZnMiscStep { Romaji = 6 };

struct SZnMiscExtensionRegistrar {
    SZnMiscExtensionRegistrar(ZnMiscStep step, ZnMiscExtensionProc proc);
};

#define ZN_ZNMISC_EXTENSION(step, proc) static SZnMiscExtensionRegistrar zn_znmisc_ext_##proc(ZnMiscStep::step, proc)

bool znmiscTest();
