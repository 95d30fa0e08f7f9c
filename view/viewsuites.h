#pragma once
// The built-in suites of the layout-line manager and the view cursor (run by
// the unit-test command in their slots; the project's tests call them too).

bool viewLineMgrTest();
bool viewCursorTest();
