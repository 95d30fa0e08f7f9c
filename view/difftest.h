#pragma once
// The built-in check of document comparison and view alignment. The
// unit-test command does not run it; failures go to the test report and the
// program-wide totals. Always returns true.
bool diffTest();
