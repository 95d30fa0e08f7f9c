#pragma once
// The application's side of the automation object (automation/ui).

#include <memory>

class CZnApp;
class IAutomationHost;

std::unique_ptr<IAutomationHost> makeAutomationHost(CZnApp *app);
