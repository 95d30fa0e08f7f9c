#pragma once
// Application services for the built-in suites under GoogleTest: type
// settings by name from real objects, their values read as the application
// reads them.

#include "engine/appservices_fake.h"
#include "settings/typevalueservices.h"

using CRealTypeServices = CTypeValueServices<CFakeAppServices>;
